// SPDX-FileCopyrightText: 2026 Tarnwick developers <dev@tarnwick.invalid>
//
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "proxyfactory.h"

#include <QtTest>

namespace {
QProcessEnvironment environmentOf(const QStringList &variables)
{
    QProcessEnvironment environment;
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
    return environment;
}

// "direct", or the proxy with everything Qt will use of it.
QString describe(const QList<QNetworkProxy> &proxies)
{
    if (proxies.size() != 1)
        return QStringLiteral("%1 proxies").arg(proxies.size());
    const QNetworkProxy &proxy = proxies.first();
    if (proxy.type() == QNetworkProxy::NoProxy)
        return QStringLiteral("direct");
    return QStringLiteral("%1 %2:%3@%4:%5")
            .arg(ProxyFactory::nameOf(proxy).section(QLatin1Char(':'), 0, 0), proxy.user(),
                 proxy.password(), proxy.hostName(), QString::number(proxy.port()));
}
} // namespace

Q_DECLARE_METATYPE(ProxyFactory::Source)

// The proxy each request goes through, chosen from the environment as curl chooses it, or from
// gdapp's --proxy and --no-proxy.
class TestProxyFactory : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void listenersAreNeverProxied();
    void unusableProxies_data();
    void unusableProxies();
};

void TestProxyFactory::choice_data()
{
    QTest::addColumn<ProxyFactory::Source>("source");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    const auto env = ProxyFactory::Environment;
    const QString https = QStringLiteral("https://drive.example.org/files");
    const QString http = QStringLiteral("http://drive.example.org/files");
    const QString proxied = QStringLiteral("http :@proxy.example:3128");
    const QStringList httpsProxy { "https_proxy=http://proxy.example:3128" };

    QTest::newRow("HTTPS_PROXY alone")
            << env << QStringList { "HTTPS_PROXY=http://proxy.example:3128" } << https << proxied;
    QTest::newRow("https_proxy for HTTPS, before HTTPS_PROXY")
            << env
            << QStringList { "https_proxy=http://proxy.example:3128",
                             "HTTPS_PROXY=http://other.example:8080" }
            << https << proxied;
    QTest::newRow("http_proxy for HTTP")
            << env << QStringList { "http_proxy=http://proxy.example:3128" } << http << proxied;
    // A CGI environment sets HTTP_PROXY from a request's "Proxy:" header.
    QTest::newRow("never HTTP_PROXY")
            << env << QStringList { "HTTP_PROXY=http://proxy.example:3128" } << http << "direct";
    QTest::newRow("https_proxy is not for HTTP") << env << httpsProxy << http << "direct";
    QTest::newRow("http_proxy is not for HTTPS")
            << env << QStringList { "http_proxy=http://proxy.example:3128" } << https << "direct";
    QTest::newRow("all_proxy for HTTPS")
            << env << QStringList { "all_proxy=http://proxy.example:3128" } << https << proxied;
    QTest::newRow("ALL_PROXY for HTTP")
            << env << QStringList { "ALL_PROXY=http://proxy.example:3128" } << http << proxied;
    QTest::newRow("an empty variable is unset")
            << env << QStringList { "https_proxy=", "all_proxy=http://proxy.example:3128" } << https
            << proxied;
    QTest::newRow("host alone: HTTP on port 1080")
            << env << QStringList { "https_proxy=proxy.example" } << https
            << "http :@proxy.example:1080";
    QTest::newRow("credentials, percent-decoded")
            << env << QStringList { "https_proxy=http://us%65r:p%40ss%3Aw@proxy.example:3128" }
            << https << "http user:p@ss:w@proxy.example:3128";
    QTest::newRow("SOCKS") << env << QStringList { "all_proxy=socks5h://proxy.example:1081" }
                           << https << "socks5h :@proxy.example:1081";

    const auto noProxy = [&httpsProxy](const char *variable) {
        return httpsProxy + QStringList { QString::fromLatin1(variable) };
    };
    QTest::newRow("no_proxy: a domain covers the names below it")
            << env << noProxy("no_proxy=example.org") << https << "direct";
    QTest::newRow("no_proxy: a domain, not the end of a name")
            << env << noProxy("no_proxy=ample.org") << https << proxied;
    QTest::newRow("no_proxy: a leading dot")
            << env << noProxy("no_proxy=.example.org") << https << "direct";
    QTest::newRow("no_proxy: a list")
            << env << noProxy("no_proxy=intranet.local, drive.example.org") << https << "direct";
    QTest::newRow("no_proxy: any case")
            << env << noProxy("no_proxy=Example.ORG") << "https://DRIVE.example.org/"
            << "direct";
    QTest::newRow("no_proxy: *") << env << noProxy("no_proxy=*") << https << "direct";
    QTest::newRow("NO_PROXY") << env << noProxy("NO_PROXY=example.org") << https << "direct";
    QTest::newRow("no_proxy: an address range")
            << env << noProxy("no_proxy=10.0.0.0/8") << "https://10.1.2.3/"
            << "direct";
    QTest::newRow("no_proxy: an address outside the range")
            << env << noProxy("no_proxy=10.0.0.0/8") << "https://11.1.2.3/" << proxied;

    QTest::newRow("loopback address") << env << httpsProxy << "https://127.0.0.2:8443/"
                                      << "direct";
    QTest::newRow("localhost") << env << httpsProxy << "https://localhost:8443/"
                               << "direct";

    QTest::newRow("--proxy instead of the variables")
            << ProxyFactory::Given << QStringList { "https_proxy=http://other.example:8080" }
            << https << proxied;
    QTest::newRow("--proxy for HTTP too")
            << ProxyFactory::Given << QStringList() << http << proxied;
    QTest::newRow("--proxy keeps no_proxy")
            << ProxyFactory::Given << QStringList { "no_proxy=example.org" } << https << "direct";
    QTest::newRow("--no-proxy") << ProxyFactory::None
                                << QStringList { "https_proxy=http://proxy.example:3128",
                                                 "all_proxy=http://proxy.example:3128" }
                                << https << "direct";
}

void TestProxyFactory::choice()
{
    QFETCH(ProxyFactory::Source, source);
    QFETCH(QStringList, environment);
    QFETCH(QString, url);

    ProxyFactory factory(source, environmentOf(environment),
                         QStringLiteral("http://proxy.example:3128"));
    QVERIFY2(factory.isValid(), qPrintable(factory.errorString()));
    QTEST(describe(factory.queryProxy(QNetworkProxyQuery(QUrl(url)))), "expected");
}

// A listener asks for a proxy too, and an HTTP proxy cannot listen for it.
void TestProxyFactory::listenersAreNeverProxied()
{
    ProxyFactory factory(ProxyFactory::Environment,
                         environmentOf({ "all_proxy=http://proxy.example:3128" }));
    QCOMPARE(describe(factory.queryProxy(
                     QNetworkProxyQuery(5479, QString(), QNetworkProxyQuery::TcpServer))),
             QStringLiteral("direct"));
}

void TestProxyFactory::unusableProxies_data()
{
    QTest::addColumn<ProxyFactory::Source>("source");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("says");

    QTest::newRow("TLS to the proxy") << ProxyFactory::Environment << "https://proxy.example:3128"
                                      << "https_proxy: ";
    QTest::newRow("SOCKS 4") << ProxyFactory::Given << "socks4://proxy.example"
                             << "--proxy: ";
    QTest::newRow("no host") << ProxyFactory::Environment << "http://:3128"
                             << "https_proxy: ";
}

void TestProxyFactory::unusableProxies()
{
    QFETCH(ProxyFactory::Source, source);
    QFETCH(QString, value);
    QFETCH(QString, says);

    const ProxyFactory factory(source, environmentOf({ QStringLiteral("https_proxy=") + value }),
                               value);
    QVERIFY(!factory.isValid());
    QVERIFY2(factory.errorString().startsWith(says), qPrintable(factory.errorString()));
}

QTEST_GUILESS_MAIN(TestProxyFactory)
#include "tst_proxyfactory.moc"

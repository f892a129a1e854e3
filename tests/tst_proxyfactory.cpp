// SPDX-FileCopyrightText: 2026 Tarnwick developers <dev@tarnwick.invalid>
//
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "proxyfactory.h"

#include <QtTest>

// The proxy each request goes through, chosen from the environment as curl chooses it, or from
// gdapp's --proxy.
class TestProxyFactory : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void listenersAreNeverProxied();
    void credentialsPercentDecoded();
};

void TestProxyFactory::choice_data()
{
    // The variables set, and "--proxy=..." for a proxy given on the command line.
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("url");
    // "direct", the proxy as gdapp names it, or the setting it refuses.
    QTest::addColumn<QString>("expected");

    const QString https = QStringLiteral("https://drive.example.org/files");
    const QString http = QStringLiteral("http://drive.example.org/files");
    const QString proxied = QStringLiteral("http://proxy.example:3128");
    const QString httpsProxy = QStringLiteral("https_proxy=http://proxy.example:3128");

    QTest::newRow("HTTPS_PROXY alone")
            << QStringList { "HTTPS_PROXY=http://proxy.example:3128" } << https << proxied;
    QTest::newRow("https_proxy for HTTPS, before HTTPS_PROXY")
            << QStringList { httpsProxy, "HTTPS_PROXY=http://other.example:8080" } << https
            << proxied;
    QTest::newRow("http_proxy for HTTP")
            << QStringList { "http_proxy=http://proxy.example:3128" } << http << proxied;
    // A CGI environment sets HTTP_PROXY from a request's "Proxy:" header.
    QTest::newRow("never HTTP_PROXY")
            << QStringList { "HTTP_PROXY=http://proxy.example:3128" } << http << "direct";
    QTest::newRow("https_proxy is not for HTTP") << QStringList { httpsProxy } << http << "direct";
    QTest::newRow("http_proxy is not for HTTPS")
            << QStringList { "http_proxy=http://proxy.example:3128" } << https << "direct";
    QTest::newRow("all_proxy for HTTPS")
            << QStringList { "all_proxy=http://proxy.example:3128" } << https << proxied;
    QTest::newRow("ALL_PROXY for HTTP")
            << QStringList { "ALL_PROXY=http://proxy.example:3128" } << http << proxied;
    QTest::newRow("an empty variable is unset")
            << QStringList { "https_proxy=", "all_proxy=http://proxy.example:3128" } << https
            << proxied;
    QTest::newRow("host alone: HTTP on port 1080")
            << QStringList { "https_proxy=proxy.example" } << https << "http://proxy.example:1080";
    QTest::newRow("SOCKS") << QStringList { "all_proxy=socks5h://proxy.example:1081" } << https
                           << "socks5h://proxy.example:1081";

    // Entries match whole domains, whatever their case, with or without a leading dot.
    QTest::newRow("NO_PROXY: a list")
            << QStringList { httpsProxy, "NO_PROXY=intranet.local, .Example.ORG" }
            << "https://DRIVE.example.org/"
            << "direct";
    QTest::newRow("no_proxy: a domain, not the end of a name")
            << QStringList { httpsProxy, "no_proxy=ample.org" } << https << proxied;
    QTest::newRow("no_proxy: *") << QStringList { httpsProxy, "no_proxy=*" } << https << "direct";
    QTest::newRow("no_proxy: an address range")
            << QStringList { httpsProxy, "no_proxy=10.0.0.0/8" } << "https://10.1.2.3/"
            << "direct";
    QTest::newRow("no_proxy: an address outside the range")
            << QStringList { httpsProxy, "no_proxy=10.0.0.0/8" } << "https://11.1.2.3/" << proxied;

    QTest::newRow("loopback address") << QStringList { httpsProxy } << "https://127.0.0.2:8443/"
                                      << "direct";
    QTest::newRow("localhost") << QStringList { httpsProxy } << "https://localhost:8443/"
                               << "direct";

    QTest::newRow("--proxy instead of the variables, for HTTP too")
            << QStringList { "--proxy=http://proxy.example:3128",
                             "http_proxy=http://other.example:8080" }
            << http << proxied;
    QTest::newRow("--proxy keeps no_proxy")
            << QStringList { "--proxy=http://proxy.example:3128", "no_proxy=example.org" } << https
            << "direct";

    QTest::newRow("TLS to the proxy") << QStringList { "https_proxy=https://proxy.example:3128" }
                                      << https << "refused: https_proxy";
    QTest::newRow("SOCKS 4") << QStringList { "--proxy=socks4://proxy.example" } << https
                             << "refused: --proxy";
    QTest::newRow("no host") << QStringList { "https_proxy=http://:3128" } << https
                             << "refused: https_proxy";
}

void TestProxyFactory::choice()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, url);

    QProcessEnvironment environment;
    for (const QString &setting : settings)
        environment.insert(setting.section(QLatin1Char('='), 0, 0),
                           setting.section(QLatin1Char('='), 1));
    const QString given = environment.value(QStringLiteral("--proxy"));
    ProxyFactory factory(given.isEmpty() ? ProxyFactory::Environment : ProxyFactory::Given,
                         environment, given);
    if (!factory.isValid()) {
        QTEST(QStringLiteral("refused: ") + factory.errorString().section(QLatin1Char(':'), 0, 0),
              "expected");
        return;
    }
    const QList<QNetworkProxy> proxies = factory.queryProxy(QNetworkProxyQuery(QUrl(url)));
    QCOMPARE(proxies.size(), 1);
    QTEST(proxies.first().type() == QNetworkProxy::NoProxy ? QStringLiteral("direct")
                                                           : ProxyFactory::nameOf(proxies.first()),
          "expected");
}

// A listener asks for a proxy too, and an HTTP proxy cannot listen for it.
void TestProxyFactory::listenersAreNeverProxied()
{
    ProxyFactory factory(ProxyFactory::Given, QProcessEnvironment(),
                         QStringLiteral("http://proxy.example:3128"));
    const QNetworkProxyQuery listener(5479, QString(), QNetworkProxyQuery::TcpServer);
    QCOMPARE(factory.queryProxy(listener).value(0).type(), QNetworkProxy::NoProxy);
}

void TestProxyFactory::credentialsPercentDecoded()
{
    ProxyFactory factory(ProxyFactory::Given, QProcessEnvironment(),
                         QStringLiteral("http://us%65r:p%40ss%3Aw@proxy.example:3128"));
    const QUrl url(QStringLiteral("https://drive.example.org/"));
    const QNetworkProxy proxy = factory.queryProxy(QNetworkProxyQuery(url)).value(0);
    QCOMPARE(proxy.user(), QStringLiteral("user"));
    QCOMPARE(proxy.password(), QStringLiteral("p@ss:w"));
}

QTEST_GUILESS_MAIN(TestProxyFactory)
#include "tst_proxyfactory.moc"

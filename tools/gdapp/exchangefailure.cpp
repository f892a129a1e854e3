// SPDX-FileCopyrightText: 2026 Tarnwick developers <dev@tarnwick.invalid>
//
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "exchangefailure.h"

#include "proxyfactory.h"

#include <QNetworkProxyFactory>

namespace {
bool isProxyError(QNetworkReply::NetworkError error)
{
    return error >= QNetworkReply::ProxyConnectionRefusedError
            && error <= QNetworkReply::UnknownProxyError;
}

// Some proxies refuse credentials with 401 and a challenge for Basic ones where 407 is due, and
// Qt then reports the service's refusal. The services never ask for Basic credentials.
bool isProxysRefusal(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 401
            && reply.rawHeader("WWW-Authenticate").trimmed().toLower().startsWith("basic");
}

// The proxy that requests for url take: the application's choice, as the plug-in's requests
// make it.
QNetworkProxy proxyFor(const QUrl &url)
{
    const QList<QNetworkProxy> proxies =
            QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
}

// A proxy that looks up the names of the hosts it reaches for its clients: a name that cannot be
// resolved is its own.
bool resolvesNames(const QNetworkProxy &proxy)
{
    return proxy.capabilities().testFlag(QNetworkProxy::HostNameLookupCapability);
}
} // namespace

ExchangeFailure::ExchangeFailure(const QNetworkReply &reply, int stalledFor, bool delivered)
    : m_error(reply.error()),
      m_errorText(reply.errorString()),
      m_status(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()),
      m_reason(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()),
      m_proxy(proxyFor(reply.url())),
      m_stalledFor(stalledFor),
      m_delivered(delivered)
{
    if (m_proxy.type() == QNetworkProxy::DefaultProxy)
        m_proxy.setType(QNetworkProxy::NoProxy);
    m_byProxy = isProxyError(m_error)
            || (throughProxy()
                && (isProxysRefusal(reply)
                    || (m_error == QNetworkReply::HostNotFoundError && resolvesNames(m_proxy))));
}

// A proxy's own refusal (a 407, say) is no answer from the service, nor is an answer that
// broke off after a status that was no error.
bool ExchangeFailure::isAnswer() const
{
    return m_status >= 400 && m_stalledFor == 0 && !m_byProxy;
}

bool ExchangeFailure::isOutage() const
{
    return !isNull() && (!isAnswer() || m_status >= 500);
}

bool ExchangeFailure::explains(const QString &errorText) const
{
    return !isNull() && errorText == m_errorText;
}

QString ExchangeFailure::proxyName() const
{
    return throughProxy() ? ProxyFactory::nameOf(m_proxy) : QString();
}

QString ExchangeFailure::proxysFailure() const
{
    // Newer Qt tells the proxy's name apart, with a text of "Unknown error".
    if (m_error == QNetworkReply::HostNotFoundError || m_error == QNetworkReply::ProxyNotFoundError)
        return QStringLiteral("the proxy's name %1 cannot be resolved").arg(m_proxy.hostName());
    if (m_error != QNetworkReply::ProxyAuthenticationRequiredError && m_status != 401)
        return m_errorText;
    return m_proxy.user().isEmpty()
            ? QStringLiteral("the proxy asks for credentials: give them in its URL, "
                             "http://user:password@host:port")
            : QStringLiteral("the proxy refused the credentials given");
}

QString ExchangeFailure::describe(const QString &service) const
{
    const QString proxy = proxyName();
    const QString through =
            proxy.isEmpty() ? QString() : QStringLiteral(" through the proxy ") + proxy;
    if (m_stalledFor > 0)
        return QStringLiteral("no answer from %1 in %2 s%3 (see --timeout)")
                .arg(service, QString::number(m_stalledFor), through);
    if (m_byProxy)
        return QStringLiteral("cannot reach %1%2: %3").arg(service, through, proxysFailure());
    if (isAnswer())
        return QStringLiteral("%1 failed: %2 %3%4")
                .arg(service, QString::number(m_status), m_reason,
                     proxy.isEmpty() ? QString()
                                     : QStringLiteral(" (through the proxy %1)").arg(proxy));
    // The answer had begun, with a status that was no error.
    if (m_status > 0)
        return QStringLiteral("the answer from %1%2 broke off: %3")
                .arg(service, through, m_errorText);
    return QStringLiteral("cannot reach %1%2: %3").arg(service, through, m_errorText);
}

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
} // namespace

ExchangeFailure::ExchangeFailure(const QNetworkReply &reply, int stalledFor)
    : m_error(reply.error()),
      m_errorText(reply.errorString()),
      m_status(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()),
      m_reason(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()),
      m_proxy(proxyFor(reply.url())),
      m_stalledFor(stalledFor)
{
    if (m_proxy.type() == QNetworkProxy::DefaultProxy)
        m_proxy.setType(QNetworkProxy::NoProxy);
    m_byProxy = isProxyError(m_error) || (throughProxy() && isProxysRefusal(reply));
}

// A proxy's own refusal (a 407, say) is no answer from the service.
bool ExchangeFailure::isAnswer() const
{
    return m_status > 0 && m_stalledFor == 0 && !m_byProxy;
}

bool ExchangeFailure::isOutage() const
{
    return !isNull() && (!isAnswer() || m_status >= 500);
}

bool ExchangeFailure::explains(const QString &errorText) const
{
    return isOutage() && (!isAnswer() || throughProxy()) && errorText == m_errorText;
}

QString ExchangeFailure::describe(const QString &service) const
{
    const QString proxy = ProxyFactory::nameOf(m_proxy);
    if (m_stalledFor > 0)
        return QStringLiteral("no answer from %1 in %2 s%3 (see --timeout)")
                .arg(service, QString::number(m_stalledFor),
                     throughProxy() ? QStringLiteral(" through the proxy ") + proxy : QString());
    if (isAnswer())
        return QStringLiteral("%1 failed: %2 %3%4")
                .arg(service, QString::number(m_status), m_reason,
                     throughProxy() ? QStringLiteral(" (through the proxy %1)").arg(proxy)
                                    : QString());
    if (!throughProxy())
        return QStringLiteral("cannot reach %1: %2").arg(service, m_errorText);
    QString said = m_errorText;
    if (m_error == QNetworkReply::ProxyAuthenticationRequiredError || m_status == 401)
        said += m_proxy.user().isEmpty()
                ? QStringLiteral(" (it asks for credentials: give them in the proxy's URL, "
                                 "http://user:password@host:port)")
                : QStringLiteral(" (it refused the credentials given)");
    return QStringLiteral("cannot reach %1 through the proxy %2: %3").arg(service, proxy, said);
}

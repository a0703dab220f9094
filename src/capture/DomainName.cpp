#include "capture/DomainName.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringView>

namespace vemo {

namespace {

bool isAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) { return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

int hexValue(char16_t c)
{
    if (isAsciiDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return c - u'A' + 10;
}

bool isUnreservedOrSubDelim(char16_t c)
{
    if (isAsciiAlpha(c) || isAsciiDigit(c))
        return true;
    switch (c) {
    case u'-':
    case u'.':
    case u'_':
    case u'~':
    case u'!':
    case u'$':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u';':
    case u'=': return true;
    default: return false;
    }
}

// Characters a part of the authority may hold as written. Letters beyond ASCII are taken as
// they stand (browsers may show internationalized hosts unencoded); ASCII characters outside
// the URL grammar make the URL unparseable.
bool isAllowed(char16_t c, bool allowColon)
{
    if (c >= 0x80)
        return true;
    return isUnreservedOrSubDelim(c) || c == u'%' || (allowColon && c == u':');
}

bool isValidPart(QStringView part, bool allowColon)
{
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char16_t c = part[i].unicode();
        if (!isAllowed(c, allowColon))
            return false;
        if (c == u'%'
            && (i + 2 >= part.size() || !isHexDigit(part[i + 1].unicode()) || !isHexDigit(part[i + 2].unicode())))
            return false;
    }
    return true;
}

bool isValidPort(QStringView port)
{
    for (const QChar c : port) {
        if (!isAsciiDigit(c.unicode()))
            return false;
    }
    return true;
}

// Decodes the percent-escapes of a part already checked by isValidPart; the decoded bytes
// must form UTF-8.
QString percentDecoded(QStringView part)
{
    if (!part.contains(u'%'))
        return part.toString();
    QByteArray bytes;
    bytes.reserve(part.size() * 3);
    qsizetype i = 0;
    while (i < part.size()) {
        if (part[i] == u'%') {
            bytes.append(char(hexValue(part[i + 1].unicode()) * 16 + hexValue(part[i + 2].unicode())));
            i += 3;
            continue;
        }
        // A run without escapes, encoded whole so that surrogate pairs stay together.
        qsizetype next = part.indexOf(u'%', i);
        if (next < 0)
            next = part.size();
        bytes.append(part.mid(i, next - i).toUtf8());
        i = next;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return decoded;
}

} // namespace

QString domainOfUrl(const QString& url)
{
    const QStringView text(url);
    qsizetype position = 0;
    if (!text.isEmpty() && isAsciiAlpha(text[0].unicode())) {
        qsizetype end = 1;
        while (end < text.size()) {
            const char16_t c = text[end].unicode();
            if (!(isAsciiAlpha(c) || isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.'))
                break;
            ++end;
        }
        if (end < text.size() && text[end] == u':')
            position = end + 1;
    }
    // Only a URL with an authority ("//" after the scheme, or at the start of a relative
    // reference) has a host.
    if (!text.mid(position).startsWith(u"//"))
        return {};
    position += 2;
    qsizetype authorityEnd = position;
    while (authorityEnd < text.size()) {
        const char16_t c = text[authorityEnd].unicode();
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        ++authorityEnd;
    }
    const QStringView authority = text.mid(position, authorityEnd - position);

    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0 && !isValidPart(authority.first(at), true))
        return {};
    const QStringView hostAndPort = authority.mid(at + 1);

    QStringView host;
    QStringView port;
    if (hostAndPort.startsWith(u'[')) {
        const qsizetype close = hostAndPort.indexOf(u']');
        if (close < 0)
            return {};
        host = hostAndPort.mid(1, close - 1);
        const QStringView rest = hostAndPort.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return {};
        port = rest.mid(rest.isEmpty() ? 0 : 1);
        if (!isValidPart(host, true))
            return {};
    } else {
        const qsizetype colon = hostAndPort.indexOf(u':');
        host = colon < 0 ? hostAndPort : hostAndPort.first(colon);
        port = colon < 0 ? QStringView() : hostAndPort.mid(colon + 1);
        if (!isValidPart(host, false))
            return {};
    }
    if (!isValidPort(port))
        return {};
    return percentDecoded(host);
}

} // namespace vemo

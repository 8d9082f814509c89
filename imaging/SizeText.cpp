#include "SizeText.h"

#include "Errors.h"

namespace pelmaro {

namespace {

int digitOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<qint32> readWholeNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].unicode() <= u' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    bool hexadecimal = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hexadecimal = true;
        i += 1;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hexadecimal = true;
        i += 2;
    }

    if (i == n)
        return std::nullopt;

    // A decimal magnitude may reach 2^31 only for a negative number; hexadecimal
    // digits are a 32-bit pattern ("$FFFFFFFF" is -1).
    const unsigned base = hexadecimal ? 16 : 10;
    const quint64 limit = hexadecimal ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    quint64 value = 0;
    for (; i < n; ++i) {
        const int digit = digitOf(text[i]);
        if (digit < 0 || digit >= int(base))
            return std::nullopt;
        value = value * base + static_cast<quint64>(digit);
        if (value > limit)
            return std::nullopt;
    }
    // A "-" negates the 32 bits with wrap-around.
    quint32 bits = static_cast<quint32>(value);
    if (negative)
        bits = 0u - bits;
    return static_cast<qint32>(bits);
}

qint32 strictWholeNumber(const QString& text) {
    if (const std::optional<qint32> value = readWholeNumber(text))
        return *value;
    throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

qint32 lenientWholeNumber(QStringView text) {
    return readWholeNumber(text).value_or(0);
}

ImageSize parseSizeTextLeniently(QStringView sizeText) {
    const qsizetype separator = sizeText.indexOf(u'x');
    if (separator < 0)
        return {0, lenientWholeNumber(sizeText)};
    return {lenientWholeNumber(sizeText.left(separator)),
            lenientWholeNumber(sizeText.mid(separator + 1))};
}

ImageSize parseSizeTextStrictly(const QString& sizeText) {
    const qsizetype separator = sizeText.indexOf(u'x');
    if (separator < 0)
        return {};
    const qint32 width = strictWholeNumber(sizeText.left(separator));
    const qint32 height = strictWholeNumber(sizeText.mid(separator + 1));
    return {width, height};
}

QString sizeTextOf(qint32 width, qint32 height) {
    return QString::number(width) + u'x' + QString::number(height);
}

} // namespace pelmaro

// A size text: the whole-number readings (strict, lenient), both splits of a
// size text, and the size probe's handling of file names, which must never
// open anything but a bitmap.
//
// The input is taken as UTF-8 text and, separately, as UTF-16 code units, so
// that unpaired surrogates and other odd characters reach the readers too (as
// the UTF-8 the engine reads, where they become replacement characters).
#include "Errors.h"
#include "FileNames.h"
#include "FuzzSupport.h"
#include "SizeProbe.h"
#include "SizeText.h"

#include <QString>
#include <cstring>

namespace {

void checkWholeNumberReadings(const QString& text) {
    const std::string utf8 = text.toStdString();
    const std::optional<std::int32_t> value = pelmaro::readWholeNumber(utf8);
    FUZZ_CHECK(pelmaro::lenientWholeNumber(utf8) == value.value_or(0));
    try {
        FUZZ_CHECK(pelmaro::strictWholeNumber(utf8) == *value);
    } catch (const pelmaro::Error& error) {
        FUZZ_CHECK(!value.has_value());
        FUZZ_CHECK(error.message() == "'" + utf8 + "' is not a valid integer value");
    }
    if (value) {
        // Whatever was accepted is the value a plain decimal writing gives.
        FUZZ_CHECK(pelmaro::readWholeNumber(std::to_string(*value)) == value);
    }
}

void checkSizeTexts(const QString& text) {
    const std::string utf8 = text.toStdString();
    const pelmaro::ImageSize lenient = pelmaro::parseSizeTextLeniently(utf8);
    try {
        FUZZ_CHECK(pelmaro::parseSizeTextStrictly(utf8) == lenient || !text.contains(u'x'));
    } catch (const pelmaro::Error& error) {
        FUZZ_CHECK(QString::fromStdString(error.message()).endsWith(QStringLiteral("' is not a valid integer value")));
    }
    // A size written back as text reads as the same size.
    FUZZ_CHECK(pelmaro::parseSizeTextLeniently(
                   pelmaro::sizeTextOf(lenient.width, lenient.height)) == lenient);
}

void checkNameHandling(const QString& path) {
    const QString name = QString::fromStdString(pelmaro::fileNameOf(path.toStdString()));
    FUZZ_CHECK(!name.contains(u'/') && path.endsWith(name));
    const QString extension = QString::fromStdString(pelmaro::extensionOf(name.toStdString()));
    FUZZ_CHECK(extension.isEmpty() || (extension.startsWith(u'.') && extension.count(u'.') == 1 &&
                                       name.endsWith(extension)));
    const QString upper = QString::fromStdString(pelmaro::upperCaseAsciiLetters(name.toStdString()));
    FUZZ_CHECK(upper.size() == name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        FUZZ_CHECK(upper[i].unicode() == (c >= u'a' && c <= u'z' ? c - 32 : c));
    }

    // Only a bitmap is opened; the full path given is one that does not exist.
    const bool bitmap = pelmaro::upperCaseAsciiLetters(extension.toStdString()) == ".BMP";
    FUZZ_CHECK(pelmaro::hasExtension(path.toStdString(), ".bmp") == bitmap);
    const QString missing = fuzz_support::scratchFolder() + QStringLiteral("/missing");
    for (const bool fromName : {false, true}) {
        try {
            const pelmaro::ProbeResult result = pelmaro::probeImageSize(name.toStdString(), missing.toStdString(), fromName);
            FUZZ_CHECK(!bitmap);
            FUZZ_CHECK(!result.headerSize.has_value());
            if (!fromName || !name.contains(u'('))
                FUZZ_CHECK(result.sizeText == "Unknown");
            else
                FUZZ_CHECK(name.contains(QLatin1Char('(') + QString::fromStdString(result.sizeText)));
        } catch (const pelmaro::Error& error) {
            FUZZ_CHECK(bitmap);
            FUZZ_CHECK(error.code() == pelmaro::ErrorCode::FileNotFound);
        }
    }
}

void checkText(const QString& given) {
    // The engine reads UTF-8: the text as it gets it, an unpaired surrogate
    // replaced, is what its results are compared with.
    const QString text = QString::fromStdString(given.toStdString());
    checkWholeNumberReadings(text);
    checkSizeTexts(text);
    checkNameHandling(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    checkText(units);
    return 0;
}

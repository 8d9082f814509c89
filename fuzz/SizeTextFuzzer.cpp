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
#include <algorithm>
#include <string>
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

// Names are UTF-8 bytes to the engine, and are compared as bytes here (Qt's
// reading of UTF-8 drops a byte order mark that starts a piece).
void checkNameHandling(const QString& text) {
    const std::string path = text.toStdString();
    const std::string name = pelmaro::fileNameOf(path);
    FUZZ_CHECK(name.find('/') == std::string::npos && path.ends_with(name));
    const std::string extension = pelmaro::extensionOf(name);
    FUZZ_CHECK(extension.empty() ||
               (extension.starts_with('.') &&
                std::count(extension.begin(), extension.end(), '.') == 1 && name.ends_with(extension)));
    const std::string upper = pelmaro::upperCaseAsciiLetters(name);
    FUZZ_CHECK(upper.size() == name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        FUZZ_CHECK(upper[i] == (c >= 'a' && c <= 'z' ? char(c - 32) : c));
    }

    // Only a bitmap is opened; the full path given is one that does not exist.
    const bool bitmap = pelmaro::upperCaseAsciiLetters(extension) == ".BMP";
    FUZZ_CHECK(pelmaro::hasExtension(path, ".bmp") == bitmap);
    const std::string missing = fuzz_support::scratchFolder().toStdString() + "/missing";
    for (const bool fromName : {false, true}) {
        try {
            const pelmaro::ProbeResult result = pelmaro::probeImageSize(name, missing, fromName);
            FUZZ_CHECK(!bitmap);
            FUZZ_CHECK(!result.headerSize.has_value());
            if (!fromName || name.find('(') == std::string::npos)
                FUZZ_CHECK(result.sizeText == "Unknown");
            else
                FUZZ_CHECK(name.find('(' + result.sizeText) != std::string::npos);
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

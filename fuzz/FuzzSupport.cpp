/*
 * Hands inputs over as files in one folder, made on first use.
 */
#include "FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>

namespace fuzz_support {

QString scratchFolder() {
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    return folder.path();
}

QString writeScratchFile(const QString& name, const std::uint8_t* data, std::size_t size) {
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    // Leaving the function closes the QFile, which flushes its buffer before the caller opens the
    // path.
    return path;
}

} // namespace fuzz_support

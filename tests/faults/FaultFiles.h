// Pictures for the fault tests, the outputs the program makes of them, and the
// files a folder holds afterwards.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>
#include <sys/types.h>
#include <vector>

namespace fault_support {

// The list type: RAW entries convert to BMP files, BMP entries to RAW files.
enum class Kind { Raw, Bmp };

const char* kindName(Kind kind);

struct Source {
    QString path;
    int width = 0;
    int height = 0;
    QStringList outputs; // the picture's output first, then the mask's, if any
};

// Writes a width x height picture into `folder`: "<stem>(<w>x<h>).raw" with a
// mask plane, or "<stem>.bmp"; the outputs are those Convert writes beside it.
Source makeSource(Kind kind, const QString& folder, const QString& stem, int width, int height);

// The message of a source that cannot be opened: the run-time I/O error
// (`runTimeText`) for a RAW file, the picture stream's "Cannot open file" with
// the system's reason for a bitmap.
QString unopenableSourceMessage(Kind kind, const QString& path, int errnoValue,
                                const QString& runTimeText);
// The message of an output that cannot be created: the picture stream's
// "Cannot create file" for the BMP output of a RAW source, the run-time I/O
// error for the RAW output of a bitmap.
QString uncreatableOutputMessage(Kind kind, const QString& output, int errnoValue,
                                 const QString& runTimeText);

// Checks the outputs of `source` hold its picture (and mask).
void expectConverted(Kind kind, const Source& source);

// Outputs left by an earlier run, which a failing one must not touch.
void putEarlierOutputs(const Source& source);
void expectEarlierOutputs(const Source& source);

QByteArray littleEndian16(quint16 value);
QByteArray littleEndian32(quint32 value);

// A bitmap with a 40-byte information header; `pixels` follow the palette.
QByteArray bitmap(qint32 width, qint32 height, int bitsPerPixel, const QByteArray& pixels,
                  quint32 compression = 0, const QByteArray& palette = {});

// A file whose header or name claims a picture its bytes do not hold.
struct HostileFile {
    const char* name;
    QString fileName;
    QByteArray bytes;
    // What the window's Add and pelmaro-convert report, without taking memory
    // of the claimed size.
    QString message;
};

void PrintTo(const HostileFile& hostile, std::ostream* out);

// The one table of hostile files that both programs are run against.
std::vector<HostileFile> hostileFiles();

// The names in `folder`, hidden ones included, in name order.
QStringList filesIn(const QString& folder);
// The names of the given paths, in name order.
QStringList namesOf(const QStringList& paths, const QStringList& morePaths = {});

// Sets a file's or folder's mode for a while, and puts the old one back.
class PermissionGuard {
public:
    PermissionGuard(const QString& path, mode_t mode);
    ~PermissionGuard();
    PermissionGuard(const PermissionGuard&) = delete;
    PermissionGuard& operator=(const PermissionGuard&) = delete;

private:
    QByteArray path_;
    mode_t previous_ = 0;
};

} // namespace fault_support

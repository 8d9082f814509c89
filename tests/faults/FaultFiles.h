// Pictures for the fault tests, the outputs the program makes of them, and the
// files a folder holds afterwards.
#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/types.h>
#include <vector>

namespace fault_support {

// The list type: RAW entries convert to BMP files, BMP entries to RAW files.
enum class Kind { Raw, Bmp };

const char* kindName(Kind kind);
void PrintTo(Kind kind, std::ostream* out);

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

// The failing files both programs are run against: the window (WindowFaultTests)
// and pelmaro-convert (ConvertFaultTests) drive the same cases; each compares
// the message it shows with FileFault::message and the folders with FaultScene.
enum class Provocation {
    DeleteSource,              // the source is removed (in the window: after it was added)
    LockSource,                // the source may not be read (mode 0)
    ReadOnlySourceFolder,      // the folder of the source and its outputs is read-only
    ReadOnlyOutputFolder,      // a separate output folder is read-only
    ReadOnlyOutput,            // the earlier first output is read-only
    MoveFolderAway,            // the folder of the source and its outputs is renamed away
    FileInPlaceOfOutputFolder, // a separate output folder would go below a plain file
    FileSizeLimit,             // writing past 4 KiB fails, as on a full disk
};

// Which end of the conversion the fault hits, and so how its message is built.
enum class FailingEnd {
    Source,  // unopenableSourceMessage(kind, source, errno, reason)
    Output,  // uncreatableOutputMessage(kind, first output, errno, reason)
    Writing, // "Stream write error" for a BMP output, `reason` for a RAW output
};

// The programs a case runs against. A case for one of them only is one the
// other cannot meet: the window writes beside the source (no output folder of
// its own) and converts a single entry from its views (so its folder may be
// gone); the converter makes a missing output folder.
enum class Drivers { Both, WindowOnly, ConverterOnly };

struct FileFault {
    const char* name;
    Provocation provocation;
    Drivers drivers;
    FailingEnd failingEnd;
    int errnoValue;                // the system's reason, for the picture stream's messages
    const char* reason;            // the run-time I/O error's text
    bool permissionsApply = false; // a permission root is not held back by
    // Outputs of an earlier run lie there; the failed run must leave them as they were.
    bool earlierOutputs = false;
    // A good source in the same folder, converted all the same.
    bool besideAGoodFile = false;
    int width = 4;
    int height = 2;

    bool separateOutputFolder() const;
    bool inChild() const; // needs permissions that bind it, or a file-size limit of its own
    bool runsIn(Drivers driver) const;
    // What the program reports for `failingSource`, whose outputs are `outputs`.
    QString message(Kind kind, const QString& failingSource, const QStringList& outputs) const;
};

void PrintTo(const FileFault& fault, std::ostream* out);

// The one table of file faults.
std::vector<FileFault> fileFaults();
// The cases `driver` (WindowOnly or ConverterOnly) runs: its own and the shared ones.
std::vector<FileFault> fileFaultsOf(Drivers driver);

// The files of one case below `root`: the failing source (and a good one) in
// root/pics, their outputs beside them or in the separate output folder.
// provoke() makes the fault, remedy() takes its cause away again (also when the
// scene ends); the checks are those of every case and both programs.
class FaultScene {
public:
    FaultScene(const FileFault& fault, Kind kind, const QString& root);
    ~FaultScene();
    FaultScene(const FaultScene&) = delete;
    FaultScene& operator=(const FaultScene&) = delete;

    const Source& failing() const { return failing_; }
    const std::optional<Source>& good() const { return good_; }
    // The separate output folder, or empty when outputs go beside the source.
    QString outputFolder() const { return outputFolder_; }
    QString message() const { return fault_.message(kind_, failing_.path, failing_.outputs); }

    void provoke();
    void remedy();

    // After the failed run: the good source converted, the earlier outputs
    // untouched, and no other file made (no partial output, no temporary
    // file) in any folder of the case; `driverFiles` are the driver's own
    // files in `root`.
    void expectFailedRun(const QStringList& driverFiles = {}) const;
    // After a run once the cause is gone: every source converted.
    void expectConverted() const;

private:
    QString pics() const;

    FileFault fault_;
    Kind kind_;
    QString root_;
    Source failing_;
    std::optional<Source> good_;
    QString outputFolder_;
    bool provoked_ = false;
    std::unique_ptr<PermissionGuard> permission_;
    std::unique_ptr<fault_support::FileSizeLimit> sizeLimit_;
};

} // namespace fault_support

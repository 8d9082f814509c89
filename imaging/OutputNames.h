// The names of the files a conversion writes and reads beside its source, the
// same for the window's Convert and the command-line converter. Folders are cut
// at the last "/"; everything after it is the file name.
#pragma once

#include <QString>

namespace pelmaro {

// The output of `source`: the folder (the source's, or `outputFolder` when it
// is not empty, with a "/" added when it lacks one), then the file name less
// its last three characters (nothing when it has three or fewer), then
// `extension`: logo.raw gives logo.BMP, photo.jpeg gives photo.jRAW.
QString outputPathOf(const QString& source, const QString& extension,
                     const QString& outputFolder = QString());

// The C header of `source` whose identifier is `identifier` (CSourceWriter.h):
// the folder as for outputPathOf, then the identifier and ".h": art/logo.png
// gives art/logo.h, logo(176x220).raw gives logo.h. Its C file is the same
// name with ".c".
QString headerOutputPathOf(const QString& source, const QString& identifier,
                           const QString& outputFolder = QString());

// The mask picture written beside the picture `picturePath`: in its folder,
// its file name less four characters, then "_mask." and the name's last three
// characters (logo.BMP gives logo_mask.BMP; BMP gives _mask.BMP).
QString maskOutputPathOf(const QString& picturePath);

// The mask file of a picture input as its name is built: the path less its
// extension (the last "." of the file name on), then "_mask", then the
// extension (logo.png: logo_mask.png). The file itself may differ from it in
// letter case.
QString maskInputNameOf(const QString& picturePath);

// The mask file the window looks for beside a bitmap entry: the path less its
// last four characters, then "_mask.bmp".
QString bitmapMaskNameOf(const QString& bitmapPath);

} // namespace pelmaro

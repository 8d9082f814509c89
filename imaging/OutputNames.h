// The names of the files a conversion writes and reads beside its source, the
// same for the window's Convert and the command-line converter. Folders are cut
// at the last "/"; everything after it is the file name.
//
// Names are UTF-8, and characters are counted as UTF-16 units: one for a
// character below U+10000, two for one above it (and one for each byte that is
// no part of a UTF-8 character, which stays as it is). A cut through the
// middle of such a pair leaves "?" for the half that is kept.
#pragma once

#include <string>

namespace pelmaro {

// The output of `source`: the folder (the source's, or `outputFolder` when it
// is not empty, with a "/" added when it lacks one), then the file name less
// its last three characters (nothing when it has three or fewer), then
// `extension`: logo.raw gives logo.BMP, photo.jpeg gives photo.jRAW.
std::string outputPathOf(const std::string& source, const std::string& extension,
                         const std::string& outputFolder = {});

// The C header of `source` whose identifier is `identifier` (CSourceWriter.h):
// the folder as for outputPathOf, then the identifier and ".h": art/logo.png
// gives art/logo.h, logo(176x220).raw gives logo.h. Its C file is the same
// name with ".c".
std::string headerOutputPathOf(const std::string& source, const std::string& identifier,
                               const std::string& outputFolder = {});

// The mask picture written beside the picture `picturePath`: in its folder,
// its file name less four characters, then "_mask." and the name's last three
// characters (logo.BMP gives logo_mask.BMP; BMP gives _mask.BMP).
std::string maskOutputPathOf(const std::string& picturePath);

// The mask file of a picture input as its name is built: the path less its
// extension (the last "." of the file name on), then "_mask", then the
// extension (logo.png: logo_mask.png). The file itself may differ from it in
// letter case.
std::string maskInputNameOf(const std::string& picturePath);

// The mask file the window looks for beside a bitmap entry: the path less its
// last four characters (the whole path when it is shorter), then "_mask.bmp".
std::string bitmapMaskNameOf(const std::string& bitmapPath);

} // namespace pelmaro

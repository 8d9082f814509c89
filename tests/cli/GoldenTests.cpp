// The built pelmaro-convert against the files that version 1.2.0 wrote for the
// cases of tests/data/golden/cases.txt (made again by make-golden.py there).
// Each case runs the program in an empty temporary folder holding its inputs;
// the files it writes must be exactly the case's outputs, each equal to the
// kept one by the case's kind of comparison.
//
// Standard library, zlib and GoogleTest only: the test reads PNG files with its
// own small reader, so it checks any converter, whatever it is built with.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks a built converter by running it on listed cases and comparing what it writes with kept
// files. readTable turns cases.txt into Case values, table() keeps the one parsed copy, and
// GoogleTest makes one GoldenCase test from each Case. Such a test copies the inputs into a
// TemporaryFolder, runs the program through runConverter, compares the sets of file names, then
// hands each output to sameBytes, samePixels or nearRaw. Faults in the table are only stored while
// it is read; the GoldenTable test reports them. samePixels rests on readPng, which has a test of
// its own on pictures with known pixels.
const fs::path goldenFolder = PELMARO_GOLDEN_DIR;

// --- the table ------------------------------------------------------------------

struct Output {
    std::string file;
    std::string kind;                // bytes, png or near
    // Width and height give nearRaw the length of the pixel plane, since it takes the RAW file's
    // size from here and not from the file; for bytes and png they stay 0.
    int width = 0, height = 0;       // near: the RAW file's size
    // Counted in a channel's own RGB565 units, so one step is 1 of 31 for red and blue and 1 of 63
    // for green.
    int steps = 0;                   // near: the greatest difference of a channel
};

// One file to copy before the run. The two names differ when a case needs a kept input under
// another name, or in a subfolder.
struct Input {
    std::string file;   // in the case's folder
    std::string source; // in inputs/
};

struct Case {
    std::string name;
    std::vector<Input> inputs;
    std::vector<std::string> arguments;
    std::vector<Output> outputs;
};

// GoogleTest finds this overload by its name and argument type and prints the case's name in its
// messages, where it would otherwise dump the object's bytes.
void PrintTo(const Case& golden, std::ostream* out) { *out << golden.name; }

// Words separated by spaces or tabs; "..." holds spaces (no other escapes).
std::vector<std::string> wordsOf(const std::string& line, std::string& error) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Tells an empty quoted word from no word at all: "" sets it without adding a character, so
    // the empty argument is kept, while a run of spaces adds nothing.
    bool started = false;
    for (const char c : line) {
        if (c == '"') {
            // A quote only switches the mode and is dropped, so quotes may stand inside a word:
            // a"b c"d gives the single word ab cd.
            quoted = !quoted;
            started = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (started)
                words.push_back(word);
            word.clear();
            started = false;
        } else {
            word += c;
            started = true;
        }
    }
    if (quoted)
        error = "unclosed quote";
    // The last word has no separator after it. An unclosed quote still yields its word here, so a
    // line with anything but blanks gives at least one word.
    if (started)
        words.push_back(word);
    return words;
}

struct Table {
    std::vector<Case> cases;
    std::string error; // the first fault of the file, if any
};

// Reads to the end even after a fault, storing a message instead of asserting, because the table
// is needed to generate the tests, before any test runs that could fail.
Table readTable() {
    Table table;
    std::ifstream file(goldenFolder / "cases.txt");
    if (!file) {
        table.error = "cannot read " + (goldenFolder / "cases.txt").string();
        return table;
    }
    std::string line;
    int number = 0;
    // Keeps the first message of the line loop, as later faults often follow from it. `number` is
    // captured by reference, so the message names the current line.
    auto fail = [&](const std::string& why) {
        if (table.error.empty())
            table.error = "cases.txt:" + std::to_string(number) + ": " + why;
    };
    while (std::getline(file, line)) {
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::string error;
        const std::vector<std::string> words = wordsOf(line, error);
        if (!error.empty())
            fail(error);
        // There is a first word here: blank lines were skipped above, and wordsOf returns at least
        // one word for the others.
        const std::string& key = words[0];
        if (key == "case") {
            if (words.size() != 2)
                fail("case <name>");
            // A faulty case line still opens a case, with an empty name if none was given, so that
            // the lines below it are not added to the case before.
            table.cases.push_back(Case{words.size() > 1 ? words[1] : "", {}, {}, {}});
            continue;
        }
        if (table.cases.empty()) {
            fail(key + " before the first case");
            continue;
        }
        Case& current = table.cases.back();
        if (key == "in") {
            for (std::size_t i = 1; i < words.size(); ++i) {
                // Splits at the first "=": pic.png=rgb.png copies inputs/rgb.png into the case's
                // folder as pic.png, and plain rgb.png keeps its name. Several in lines of a case
                // add up.
                const auto equals = words[i].find('=');
                if (equals == std::string::npos)
                    current.inputs.push_back({words[i], words[i]});
                else
                    current.inputs.push_back(
                        {words[i].substr(0, equals), words[i].substr(equals + 1)});
            }
        } else if (key == "run") {
            // Assigns, so a second run line of the same case replaces the first, while in and out
            // lines accumulate. The program's own name is not part of the list.
            current.arguments.assign(words.begin() + 1, words.end());
        } else if (key == "out") {
            Output output;
            if (words.size() >= 3) {
                output.file = words[1];
                output.kind = words[2];
            }
            if (output.kind == "near" && words.size() == 5) {
                char x = 0;
                std::istringstream size(words[3]);
                // For 16x8 this reads 16, the character x and 8. Text that is no number sets the
                // stream's fail state, and atoi gives 0 for such a step count, so the check below
                // refuses both.
                size >> output.width >> x >> output.height;
                output.steps = std::atoi(words[4].c_str());
                if (!size || x != 'x' || output.width <= 0 || output.height <= 0 ||
                    output.steps <= 0)
                    fail("out <file> near <W>x<H> <steps>");
            } else if (!((output.kind == "bytes" || output.kind == "png") && words.size() == 3)) {
                fail("out <file> bytes | png | near <W>x<H> <steps>");
            }
            current.outputs.push_back(output);
        } else {
            fail("unknown line " + key);
        }
    }
    std::set<std::string> names;
    // These rules need whole cases, so they wait until the file is read: names must be unique
    // because each names a folder in expected/, and a case needs a program run and something to
    // compare.
    for (const Case& golden : table.cases) {
        if (!names.insert(golden.name).second)
            table.error = "two cases named " + golden.name;
        if (golden.arguments.empty() || golden.outputs.empty())
            table.error = golden.name + ": no run line or no out line";
    }
    return table;
}

const Table& table() {
    // Parsed on the first call and shared afterwards, so the generated tests and the GoldenTable
    // test see the same cases and the same error.
    static const Table read = readTable();
    return read;
}

// --- files ----------------------------------------------------------------------

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that can't be opened gives an empty string, the same as an empty file, so callers
    // that must tell them apart check that it exists first.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every file below `root` as a path relative to it, with "/" between folders.
std::set<std::string> filesBelow(const fs::path& root) {
    std::set<std::string> files;
    // The recursive iterator would throw on a missing folder. With an empty set, a case without
    // kept files fails its comparison of names instead.
    if (!fs::exists(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.insert(entry.path().lexically_relative(root).generic_string());
    return files;
}

// A new empty folder, removed with everything in it at the end of its scope.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "pelmaro-golden-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, which is why the string is passed
        // writable. On failure path_ stays empty, and the tests assert that it isn't before using
        // the folder.
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TemporaryFolder() {
        // The error_code overload keeps remove_all from throwing out of a destructor; a folder
        // that can't be removed doesn't fail the test.
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    // A copy would hold the same path, and the first of the two destroyed would remove the folder
    // under the other.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct ConverterRun {
    // True once fork has succeeded and the child has been waited for. A program that could not be
    // executed still counts as started and shows exit code 127.
    bool started = false;
    int exitCode = -1; // -1 when ended by a signal
    std::string err;
};

// The converter run in `folder` with `arguments`; its standard output and
// error go to files of `logs`, outside the folder whose files are counted.
ConverterRun runConverter(const fs::path& folder, const std::vector<std::string>& arguments,
                 const fs::path& logs) {
    const std::string program = PELMARO_CONVERT_PATH;
    const std::string outPath = (logs / "stdout").string();
    const std::string errPath = (logs / "stderr").string();
    // Holds pointers into `program` and `arguments`, which must outlive the execv call. It is
    // built before fork, so the child has no memory to allocate, and ends with the null pointer
    // that execv requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    ConverterRun run;
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0) {
        // From here to execv the child makes only plain system calls. The log files are opened
        // before chdir, so their paths are taken from the parent's working folder.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // On a failed step the child leaves with _exit, which skips the exit handlers and stream
        // buffers copied from the test process; exit could write that buffered output twice.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(126);
        // execv does not search PATH, and the folder has already changed, so a relative program
        // path would be looked up in the case's folder. It returns only on failure, hence the 127
        // after it.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    // A signal handled during the wait makes waitpid return early with EINTR; without the loop the
    // child's output would be read before it had finished.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.started = true;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(errPath);
    return run;
}

// --- PNG ------------------------------------------------------------------------

// Red, green, blue and alpha of each pixel, each on 16 bits, row by row.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::array<std::uint16_t, 4>> pixels;
};

// The caller must make sure that four bytes are there. Going through unsigned char matters where
// char is signed: 0x89 would otherwise widen to 0xFFFFFF89 and spoil the higher bytes.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The PNG predictor: whichever of left, up and corner is nearest to left + up - corner. For 50, 60
// and 40 the estimate is 70, the distances are 20, 10 and 30, and up (60) wins. Ties go to left,
// then up, and that order is part of the format.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Any PNG file of the standard's colour types and depths, interlaced or not;
// nullopt and `why` for one that is not a sound PNG file.
std::optional<Picture> readPng(const std::string& file, std::string& why) {
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // compare stops at the end of a shorter file and then reports a difference, so this also
    // refuses files of fewer than 8 bytes.
    if (file.compare(0, 8, signature) != 0) {
        why = "no PNG signature";
        return std::nullopt;
    }
    std::string header, palette, transparency, data;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        // 12 bytes are the least a chunk takes: length, type and CRC of 4 each. The check also
        // keeps the subtraction below from wrapping round. A file without IEND ends up here too.
        if (at + 12 > file.size()) {
            why = "the file ends inside a chunk";
            return std::nullopt;
        }
        const std::uint32_t length = bigEndian32(file, at);
        if (length > file.size() - at - 12) {
            why = "a chunk longer than the file";
            return std::nullopt;
        }
        const std::string type = file.substr(at + 4, 4);
        const std::string body = file.substr(at + 8, length);
        // The CRC covers the type and the body but not the length field, hence the start at at + 4
        // and the 4 extra bytes.
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4);
        if (crc != bigEndian32(file, at + 8 + length)) {
            why = "bad CRC of chunk " + type;
            return std::nullopt;
        }
        if (header.empty() && type != "IHDR") {
            why = "IHDR is not the first chunk";
            return std::nullopt;
        }
        // IDAT bodies are joined because one zlib stream may be cut anywhere between them. Chunks
        // of other types are passed over once their CRC has matched.
        if (type == "IHDR")
            header = body;
        else if (type == "PLTE")
            palette = body;
        else if (type == "tRNS")
            transparency = body;
        else if (type == "IDAT")
            data += body;
        else if (type == "IEND")
            ended = true;
        at += 12 + length;
    }
    if (header.size() != 13) {
        why = "IHDR of " + std::to_string(header.size()) + " bytes";
        return std::nullopt;
    }
    Picture picture;
    picture.width = bigEndian32(header, 0);
    picture.height = bigEndian32(header, 4);
    const int depth = static_cast<unsigned char>(header[8]);
    const int colourType = static_cast<unsigned char>(header[9]);
    const int interlace = static_cast<unsigned char>(header[12]);
    // Stays 0 for an unknown colour type, which the check below then refuses, together with a
    // depth that the type does not allow.
    int channels = 0;
    std::vector<int> depths;
    switch (colourType) {
    case 0: channels = 1; depths = {1, 2, 4, 8, 16}; break;
    case 2: channels = 3; depths = {8, 16}; break;
    case 3: channels = 1; depths = {1, 2, 4, 8}; break;
    case 4: channels = 2; depths = {8, 16}; break;
    case 6: channels = 4; depths = {8, 16}; break;
    default: break;
    }
    // Compression and filter method have 0 as their only value in the standard. The limit of 4096
    // a side bounds the buffers sized from the header: at most 4096 x 4096 pixels of 8 bytes, 128
    // MiB.
    if (channels == 0 || std::find(depths.begin(), depths.end(), depth) == depths.end() ||
        header[10] != 0 || header[11] != 0 || interlace > 1 || picture.width == 0 ||
        picture.height == 0 || picture.width > 4096 || picture.height > 4096) {
        why = "unexpected IHDR";
        return std::nullopt;
    }
    if (colourType == 3 && (palette.empty() || palette.size() % 3 != 0)) {
        why = "no sound PLTE";
        return std::nullopt;
    }

    // A pass holds the pixels at columns x0, x0 + dx, ... of rows y0, y0 + dy, ...; the decoder
    // treats each as a small picture of its own.
    struct Pass {
        std::uint32_t x0, y0, dx, dy;
    };
    // The seven Adam7 passes in the order in which their rows are stored. A picture that is not
    // interlaced is one pass over every pixel, so both kinds share the code below.
    const std::vector<Pass> passes =
        interlace ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                  : std::vector<Pass>{{0, 0, 1, 1}};
    const std::size_t bitsPerPixel = static_cast<std::size_t>(channels) * depth;
    // Filters look back by one whole pixel, but at least one byte: 6 bytes for RGB of 16 bits, 1
    // byte for grey of 1 bit, where the neighbour is the byte before.
    const std::size_t filterStep = std::max<std::size_t>(1, bitsPerPixel / 8);
    // Rounds up: of 17 columns the pass starting at 4 with step 8 holds (17 - 4 + 7) / 8 = 2,
    // columns 4 and 12. A picture that ends before the pass starts gives 0; the unsigned
    // subtraction would wrap there.
    auto passSize = [&](const Pass& pass) {
        const std::uint32_t w = picture.width > pass.x0 ? (picture.width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const std::uint32_t h = picture.height > pass.y0 ? (picture.height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        return std::pair<std::uint32_t, std::uint32_t>(w, h);
    };
    // Each row is one filter byte and its pixels, filled up to a whole byte: 13 pixels of 8-bit
    // RGB take 1 + 39. A pass without columns or rows stores nothing, not even filter bytes.
    std::size_t total = 0;
    for (const Pass& pass : passes) {
        const auto [w, h] = passSize(pass);
        if (w > 0 && h > 0)
            total += h * (1 + (w * bitsPerPixel + 7) / 8);
    }
    std::vector<unsigned char> raw(total + 1); // one more: a longer stream is caught
    // In and out: the room on entry, the bytes produced on return. Requiring exactly `total` means
    // that the reads from `raw` below stay in range without further checks.
    uLongf rawSize = static_cast<uLongf>(raw.size());
    const int inflated = uncompress(raw.data(), &rawSize,
                                    reinterpret_cast<const Bytef*>(data.data()),
                                    static_cast<uLong>(data.size()));
    if (inflated != Z_OK || rawSize != total) {
        why = "image data of the wrong size or not inflated (zlib " + std::to_string(inflated) +
              ")";
        return std::nullopt;
    }

    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    const std::uint32_t top = (1u << depth) - 1;
    // Stretches a sample so that the greatest value becomes 65535. The division is exact at each
    // smaller depth: an 8-bit v becomes v * 257, a 2-bit 1 becomes 21845. Equal colours stored at
    // different depths therefore compare equal.
    auto scale = [&](std::uint32_t value) {
        return static_cast<std::uint16_t>(depth == 16 ? value : value * 65535u / top);
    };
    // Runs on through all passes, as their rows follow each other in the one stream.
    std::size_t at = 0;
    for (const Pass& pass : passes) {
        const auto [w, h] = passSize(pass);
        if (w == 0 || h == 0)
            continue;
        const std::size_t rowBytes = (w * bitsPerPixel + 7) / 8;
        // The first row of each pass is filtered against a row of zeros, so `previous` starts anew
        // here and not once for the picture.
        std::vector<unsigned char> previous(rowBytes, 0), row(rowBytes);
        for (std::uint32_t y = 0; y < h; ++y) {
            const int filter = raw[at++];
            for (std::size_t i = 0; i < rowBytes; ++i) {
                // Taken from `row`, not `raw`: the filters work on restored bytes, so the bytes
                // must be rebuilt from left to right.
                const int left = i >= filterStep ? row[i - filterStep] : 0;
                const int up = previous[i];
                const int corner = i >= filterStep ? previous[i - filterStep] : 0;
                int predictor = 0;
                switch (filter) {
                case 0: predictor = 0; break;
                case 1: predictor = left; break;
                case 2: predictor = up; break;
                // The sum is formed in int and may pass 255 before it is halved: 255 and 254 give
                // 254.
                case 3: predictor = (left + up) / 2; break;
                case 4: predictor = paeth(left, up, corner); break;
                default:
                    why = "filter type " + std::to_string(filter);
                    return std::nullopt;
                }
                // The cast keeps the sum modulo 256, as the format wants: 200 + 100 gives 44.
                row[i] = static_cast<unsigned char>(raw[at + i] + predictor);
            }
            at += rowBytes;
            for (std::uint32_t x = 0; x < w; ++x) {
                // Gives the stored value, unscaled, because palette indices and colour keys are
                // compared in the file's own depth. Below 8 bits there is just one channel, so
                // `channel` plays no part there.
                auto sample = [&](int channel) -> std::uint32_t {
                    if (depth == 16) {
                        const std::size_t i = (static_cast<std::size_t>(x) * channels + channel) * 2;
                        return static_cast<std::uint32_t>(row[i]) << 8 | row[i + 1];
                    }
                    if (depth == 8)
                        return row[static_cast<std::size_t>(x) * channels + channel];
                    const std::size_t bit = static_cast<std::size_t>(x) * depth;
                    // The leftmost pixel sits in the highest bits. At depth 2, pixel 1 starts at
                    // bit 2, so the byte is shifted right by 8 - 2 - 2 = 4 and masked with 3.
                    return (row[bit / 8] >> (8 - depth - bit % 8)) & top;
                };
                std::array<std::uint16_t, 4> pixel{};
                if (colourType == 3) {
                    const std::uint32_t index = sample(0);
                    // A sample can exceed the palette, since PLTE may have fewer entries than the
                    // depth allows. Index 3 needs bytes 9 to 11.
                    if (index * 3 + 2 >= palette.size()) {
                        why = "index beyond the palette";
                        return std::nullopt;
                    }
                    for (int c = 0; c < 3; ++c)
                        pixel[c] = static_cast<std::uint16_t>(
                            static_cast<unsigned char>(palette[index * 3 + c]) * 257);
                    // tRNS may be shorter than the palette; the entries it leaves out are opaque.
                    pixel[3] = index < transparency.size()
                                   ? static_cast<std::uint16_t>(
                                         static_cast<unsigned char>(transparency[index]) * 257)
                                   : 65535;
                } else {
                    const bool grey = colourType == 0 || colourType == 4;
                    for (int c = 0; c < 3; ++c)
                        pixel[c] = scale(sample(grey ? 0 : c));
                    pixel[3] = colourType == 4 ? scale(sample(1))
                               : colourType == 6 ? scale(sample(3))
                                                 : 65535;
                    // A colour key: the one grey or colour that is transparent.
                    const std::size_t keyBytes = colourType == 0 ? 2 : colourType == 2 ? 6 : 0;
                    // A tRNS chunk whose length doesn't fit the colour type is ignored, and the
                    // types with an alpha channel of their own have no key.
                    if (keyBytes != 0 && transparency.size() == keyBytes) {
                        bool keyed = true;
                        for (int c = 0; c < (grey ? 1 : 3); ++c) {
                            const auto key = static_cast<std::uint32_t>(
                                static_cast<unsigned char>(transparency[c * 2]) << 8 |
                                static_cast<unsigned char>(transparency[c * 2 + 1]));
                            keyed = keyed && key == sample(c);
                        }
                        if (keyed)
                            pixel[3] = 0;
                    }
                }
                // Puts the pass's pixel at its place in the whole picture: in the pass {1, 0, 2,
                // 2}, x = 3 and y = 2 land in column 7 of row 4.
                picture.pixels[static_cast<std::size_t>(pass.y0 + y * pass.dy) * picture.width +
                               pass.x0 + x * pass.dx] = pixel;
            }
            // The finished row becomes the one above the next. The old bytes left in `row` do no
            // harm, as each is written before it is read.
            std::swap(previous, row);
        }
    }
    return picture;
}

// --- comparisons ----------------------------------------------------------------

std::string hexAround(const std::string& bytes, std::size_t at) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Shows up to 8 bytes before `at`, the byte itself in brackets and up to 7 after it. When `at`
    // is the length of the string, no byte is bracketed.
    for (std::size_t i = at >= 8 ? at - 8 : 0; i < std::min(bytes.size(), at + 8); ++i) {
        const auto value = static_cast<unsigned char>(bytes[i]);
        text += i == at ? "[" : " ";
        text += digits[value >> 4];
        text += digits[value & 15];
        text += i == at ? "]" : "";
    }
    return text;
}

::testing::AssertionResult sameBytes(const std::string& kept, const std::string& written) {
    if (kept == written)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    // If one file is the beginning of the other, this stops at the shorter length, which is then
    // reported as the first difference.
    while (at < kept.size() && at < written.size() && kept[at] == written[at])
        ++at;
    return ::testing::AssertionFailure()
           << "kept " << kept.size() << " bytes, written " << written.size()
           << "; first difference at byte " << at << "\n  kept:    " << hexAround(kept, at)
           << "\n  written: " << hexAround(written, at);
}

::testing::AssertionResult samePixels(const std::string& kept, const std::string& written) {
    // Compares decoded pictures, so compression, row filters, colour type and other chunks may
    // differ. The colours of fully transparent pixels still have to match.
    std::string why;
    const std::optional<Picture> expected = readPng(kept, why);
    if (!expected)
        return ::testing::AssertionFailure() << "the kept PNG file: " << why;
    const std::optional<Picture> actual = readPng(written, why);
    if (!actual)
        return ::testing::AssertionFailure() << "the written PNG file: " << why;
    if (expected->width != actual->width || expected->height != actual->height)
        return ::testing::AssertionFailure()
               << "kept " << expected->width << " x " << expected->height << ", written "
               << actual->width << " x " << actual->height;
    for (std::size_t i = 0; i < expected->pixels.size(); ++i) {
        if (expected->pixels[i] != actual->pixels[i]) {
            const auto& a = expected->pixels[i];
            const auto& b = actual->pixels[i];
            return ::testing::AssertionFailure()
                   << "pixel (" << i % expected->width << ", " << i / expected->width
                   << "): kept RGBA " << a[0] << " " << a[1] << " " << a[2] << " " << a[3]
                   << ", written " << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult nearRaw(const std::string& kept, const std::string& written,
                                   const Output& output) {
    // Two bytes a pixel; what follows in the file is the mask plane. The size check below makes
    // both files long enough for the loop.
    const std::size_t plane = static_cast<std::size_t>(output.width) * output.height * 2;
    if (kept.size() != written.size() || kept.size() < plane)
        return ::testing::AssertionFailure()
               << "kept " << kept.size() << " bytes, written " << written.size()
               << ", pixel plane " << plane;
    // The tolerance is for colours alone: a mask bit is either drawn or not, so this part must
    // match exactly.
    if (kept.compare(plane, std::string::npos, written, plane, std::string::npos) != 0)
        return ::testing::AssertionFailure() << "the mask planes differ";
    for (std::size_t i = 0; i < plane; i += 2) {
        auto word = [&](const std::string& bytes) {
            return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 8 |
                   static_cast<unsigned char>(bytes[i + 1]);
        };
        const unsigned a = word(kept), b = word(written);
        // Splits the big-endian words into 5, 6 and 5 bits and compares channel by channel.
        // Comparing whole words would not do: 0xF800 and 0xF000 are 2048 apart, yet differ by one
        // step of red.
        const int channels[3][2] = {{int(a >> 11), int(b >> 11)},
                                    {int(a >> 5 & 63), int(b >> 5 & 63)},
                                    {int(a & 31), int(b & 31)}};
        for (const auto& channel : channels)
            if (std::abs(channel[0] - channel[1]) > output.steps)
                return ::testing::AssertionFailure()
                       << "pixel " << i / 2 << ": kept word " << a << ", written " << b
                       << ", more than " << output.steps << " steps apart";
    }
    return ::testing::AssertionSuccess();
}

// The kept files name the converter's version as "@VERSION@".
std::string withVersion(std::string text) {
    // The program's name is part of the pattern, so "@VERSION@" standing elsewhere in a kept file
    // is left alone.
    static const std::string placeholder = "pelmaro-convert @VERSION@";
    static const std::string actual = "pelmaro-convert " PELMARO_VERSION_TEXT;
    // Each search goes on after the text just put in, so the loop ends whatever the version text
    // holds.
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + actual.size()))
        text.replace(at, placeholder.size(), actual);
    return text;
}

// --- the cases ------------------------------------------------------------------

class GoldenCase : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenCase, WritesTheKeptFiles) {
    const Case& golden = GetParam();
    TemporaryFolder folder, logs;
    ASSERT_FALSE(folder.path().empty());
    ASSERT_FALSE(logs.path().empty());
    std::set<std::string> inputs;
    for (const Input& input : golden.inputs) {
        const fs::path target = folder.path() / input.file;
        // An input's name may contain folders, which copy_file does not create.
        fs::create_directories(target.parent_path());
        ASSERT_TRUE(fs::copy_file(goldenFolder / "inputs" / input.source, target))
            << input.source;
        inputs.insert(input.file);
    }

    const ConverterRun run = runConverter(folder.path(), golden.arguments, logs.path());
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Even a successful run must print nothing to standard error, so a new warning fails the case.
    EXPECT_EQ(run.err, "");

    std::set<std::string> expected;
    for (const Output& output : golden.outputs)
        expected.insert(output.file);
    // Inputs are left out by name, so a converter that overwrote one would go unnoticed here; the
    // comparison of the inputs further down catches that.
    std::set<std::string> written;
    for (const std::string& file : filesBelow(folder.path()))
        if (!inputs.count(file))
            written.insert(file);
    EXPECT_EQ(written, expected) << "the files written";
    // Ties the kept folder to the table: a kept file without an out line fails as much as an out
    // line without its kept file.
    EXPECT_EQ(filesBelow(goldenFolder / "expected" / golden.name), expected)
        << "the files kept by make-golden.py";
    // Uses EXPECT_TRUE on == so that a failure doesn't print two whole binary files.
    for (const Input& input : golden.inputs)
        EXPECT_TRUE(readFile(folder.path() / input.file) ==
                    readFile(goldenFolder / "inputs" / input.source))
            << input.file << " changed";

    for (const Output& output : golden.outputs) {
        SCOPED_TRACE(output.file + " (" + output.kind + ")");
        const fs::path keptPath = goldenFolder / "expected" / golden.name / output.file;
        ASSERT_TRUE(fs::exists(keptPath)) << keptPath;
        if (!fs::exists(folder.path() / output.file))
            continue; // reported with the files written
        // Only the kept text gets the version put in; the written file is compared as it is.
        const std::string kept = withVersion(readFile(keptPath));
        const std::string actual = readFile(folder.path() / output.file);
        if (output.kind == "bytes")
            EXPECT_TRUE(sameBytes(kept, actual));
        else if (output.kind == "png")
            EXPECT_TRUE(samePixels(kept, actual));
        else
            EXPECT_TRUE(nearRaw(kept, actual, output));
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// case names must not differ in replaced characters alone: a-b and a.b would both become a_b.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Converter, GoldenCase, ::testing::ValuesIn(table().cases), caseName);

// Reports the faults that readTable stored, and compares names in both directions: a folder left
// in expected/ after its case was removed fails, as does a case without a folder.
TEST(GoldenTable, IsSoundAndEveryKeptFolderIsACase) {
    ASSERT_EQ(table().error, "");
    ASSERT_FALSE(table().cases.empty());
    std::set<std::string> names, folders;
    for (const Case& golden : table().cases)
        names.insert(golden.name);
    for (const auto& entry : fs::directory_iterator(goldenFolder / "expected"))
        folders.insert(entry.path().filename().string());
    EXPECT_EQ(folders, names);
}

// The PNG reader that the cases rely on, on files whose pixels are known: the
// inputs of the cases, made by make-inputs.py.
TEST(GoldenPngReader, ReadsEveryKindOfInput) {
    std::string why;
    // On failure it records the reason and returns an empty Picture, so sizes are asserted before
    // pixels are indexed in the loop below.
    auto read = [&](const char* name) {
        auto picture = readPng(readFile(goldenFolder / "inputs" / name), why);
        EXPECT_TRUE(picture) << name << ": " << why;
        return picture.value_or(Picture{});
    };
    const Picture rgb = read("rgb.png");
    ASSERT_EQ(rgb.width, 13u);
    ASSERT_EQ(rgb.height, 7u);
    using Pixel = std::array<std::uint16_t, 4>;
    EXPECT_EQ(rgb.pixels[0], (Pixel{0, 0, 0, 65535}));
    EXPECT_EQ(rgb.pixels[2], (Pixel{65535, 0, 0, 65535}));
    // The factor 257 is the reader's scaling of 8 bits to 16: a stored 16 is read as 4112.
    EXPECT_EQ(rgb.pixels[9], (Pixel{16 * 257, 52 * 257, 80 * 257, 65535}));
    // The same colours with alpha, and interlaced, read alike.
    const Picture rgba = read("rgba.png");
    ASSERT_EQ(rgba.pixels.size(), rgb.pixels.size());
    for (std::size_t i = 0; i < rgb.pixels.size(); ++i)
        EXPECT_EQ((Pixel{rgba.pixels[i][0], rgba.pixels[i][1], rgba.pixels[i][2], 65535}),
                  rgb.pixels[i]);
    EXPECT_EQ(rgba.pixels[0][3], 0);
    EXPECT_EQ(rgba.pixels[3][3], 127 * 257);
    const Picture interlaced = read("interlaced.png");
    EXPECT_EQ(interlaced.width, 17u);
    EXPECT_EQ(interlaced.pixels[0], (Pixel{0, 0, 0, 65535}));
    // Pixel 12 of the first row belongs to the second Adam7 pass (columns 4 and 12) and pixel 0 to
    // the first, so this checks the placing of more than one pass.
    EXPECT_EQ(interlaced.pixels[12], (Pixel{250 * 257, 6 * 257, 129 * 257, 65535}));
    // Palette, with and without transparent indices.
    const Picture palette = read("palette.png");
    const Picture transparent = read("palette-trns.png");
    EXPECT_EQ(palette.pixels[0], (Pixel{0, 0, 0, 65535}));
    EXPECT_EQ(transparent.pixels[0], (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(palette.pixels[3], (Pixel{16 * 257, 52 * 257, 80 * 257, 65535})); // index 3
    EXPECT_EQ(transparent.pixels[3], (Pixel{16 * 257, 52 * 257, 80 * 257, 128 * 257}));
    EXPECT_EQ(transparent.pixels[1][3], 65535); // index 5, beyond the tRNS entries
    // 16 bits a channel keep their low byte.
    EXPECT_EQ(read("rgb16.png").pixels[2], (Pixel{0x8800, 0x8800, 0x8800, 65535}));
    // Grey, with and without alpha.
    const Picture grey = read("grey.png");
    const Picture greyAlpha = read("greya.png");
    EXPECT_EQ(grey.pixels[0][0], grey.pixels[0][2]);
    EXPECT_EQ(greyAlpha.pixels[1], (Pixel{grey.pixels[1][0], grey.pixels[1][0],
                                          grey.pixels[1][0], 65535}));
    EXPECT_EQ(greyAlpha.pixels[0][3], 0);
    // A damaged file is refused.
    std::string damaged = readFile(goldenFolder / "inputs" / "rgb.png");
    // The signature and IHDR take 8 + 25 bytes and the next chunk's length and type 8 more, so
    // byte 45 is the fifth of that chunk's body. A single changed bit always alters a CRC-32, so
    // the reader stops before inflating.
    damaged[45] = static_cast<char>(damaged[45] ^ 1); // in the image data
    EXPECT_FALSE(readPng(damaged, why));
}

} // namespace

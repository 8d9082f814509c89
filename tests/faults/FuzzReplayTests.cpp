// Replays every input kept for a fuzz target (its seeds and the inputs that once
// made it fail) through that target, in the ordinary build: a fault the fuzzers
// found stays found without clang. The target's own checks abort on a broken
// promise; an escaping exception fails the case.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

QStringList keptInputs() {
    QStringList files;
    QDirIterator entries(QStringLiteral(PELMARO_FUZZ_INPUTS), QDir::Files,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        files.append(entries.next());
    files.sort();
    return files;
}

class FuzzReplayTest : public ::testing::TestWithParam<QString> {
protected:
    static void SetUpTestSuite() {
        if (LLVMFuzzerInitialize != nullptr) {
            static int argc = 1;
            static char name[] = "replay";
            static char* arguments[] = {name, nullptr};
            static char** argv = arguments;
            LLVMFuzzerInitialize(&argc, &argv);
        }
    }
};

TEST_P(FuzzReplayTest, RunsCleanly) {
    QFile file(GetParam());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     std::size_t(bytes.size())),
              0);
}

TEST(FuzzReplayInputs, AreThere) {
    EXPECT_FALSE(keptInputs().isEmpty()) << PELMARO_FUZZ_INPUTS;
}

std::string caseName(const ::testing::TestParamInfo<QString>& info) {
    std::string name =
        QDir(QStringLiteral(PELMARO_FUZZ_INPUTS)).relativeFilePath(info.param).toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(KeptInputs, FuzzReplayTest, ::testing::ValuesIn(keptInputs()), caseName);

} // namespace

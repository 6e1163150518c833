// Inputs kept for the readers: the fuzz seeds (fuzz/seeds/<reader>/) and every input that once
// crashed a reader (data/fuzz/<reader>/), run through the same code as the fuzz targets. Each may
// import or fail with a CommandError; anything else (a crash, another exception) fails the test.
// The readers that stream must also read each of them whole and in chunks alike.
#include "../../fuzz/fuzz_inputs.h"
#include "import_test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::test;

namespace {

struct ReaderInputs {
    const char* folder;
    fuzz::Reader reader;
};

class FuzzInputs : public ::testing::TestWithParam<ReaderInputs> {};

TEST_P(FuzzInputs, ImportOrFailCleanly) {
    const QString root = QDir::cleanPath(QStringLiteral(QUOREL_TEST_DATA "/../shell"));
    int inputs = 0;
    for (const QString& dir : {root + "/../../fuzz/seeds/" + GetParam().folder, root + "/data/fuzz/" + GetParam().folder}) {
        for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_NO_THROW(fuzz::runInput(GetParam().reader, file.readAll())) << f.filePath().toStdString();
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0) << "no seed for " << GetParam().folder;
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzInputs,
                         ::testing::Values(ReaderInputs{"bdt", fuzz::Reader::Bdt}, ReaderInputs{"csv", fuzz::Reader::Csv},
                                           ReaderInputs{"xlsx", fuzz::Reader::Xlsx}, ReaderInputs{"xlsb", fuzz::Reader::Xlsb},
                                           ReaderInputs{"xls", fuzz::Reader::Xls}, ReaderInputs{"ods", fuzz::Reader::Ods}),
                         [](const auto& info) { return std::string(info.param.folder); });

// The readers that stream read every kept input whole and in chunks of 1 to 64 bytes (drawn from
// several seeds) to the same rows, table or error. Inputs that once made the two differ are kept
// in data/fuzz/chunks_<reader>/, their first byte drawing the chunks as in the fuzz target.
struct StreamingInputs {
    const char* folder;
    fuzz::Streaming reader;
};

class ChunksAgree : public ::testing::TestWithParam<StreamingInputs> {};

TEST_P(ChunksAgree, WholeAndChunksGiveTheSame) {
    const QString root = QDir::cleanPath(QStringLiteral(QUOREL_TEST_DATA "/../shell"));
    int inputs = 0;
    for (const QFileInfo& f : QDir(root + "/../../fuzz/seeds/" + GetParam().folder).entryInfoList(QDir::Files)) {
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (std::uint32_t seed = 0; seed < 12; ++seed) {
            const auto mismatch = fuzz::chunksMismatch(GetParam().reader, bytes, seed);
            EXPECT_FALSE(mismatch) << f.filePath().toStdString() << " seed " << seed << "\n" << mismatch.value_or("");
        }
        ++inputs;
    }
    for (const QFileInfo& f : QDir(root + "/data/fuzz/chunks_" + GetParam().folder).entryInfoList(QDir::Files)) {
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_FALSE(bytes.isEmpty());
        const auto mismatch = fuzz::chunksMismatch(GetParam().reader, bytes.mid(1), static_cast<unsigned char>(bytes[0]));
        EXPECT_FALSE(mismatch) << f.filePath().toStdString() << "\n" << mismatch.value_or("");
    }
    EXPECT_GT(inputs, 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, ChunksAgree,
                         ::testing::Values(StreamingInputs{"bdt", fuzz::Streaming::Bdt}, StreamingInputs{"csv", fuzz::Streaming::Csv},
                                           StreamingInputs{"xlsx", fuzz::Streaming::Xlsx}, StreamingInputs{"xlsb", fuzz::Streaming::Xlsb},
                                           StreamingInputs{"ods", fuzz::Streaming::Ods}),
                         [](const auto& info) { return std::string(info.param.folder); });

// Every kept input of the round trip (fuzz/seeds/roundtrip/, and data/fuzz/roundtrip/ for inputs
// that once made it fail), its first byte choosing the reader, opens, saves as a data file,
// reopens and saves again without a change.
TEST(RoundTripInputs, SavedAndReopenedUnchanged) {
    const QString root = QDir::cleanPath(QStringLiteral(QUOREL_TEST_DATA "/../shell"));
    int inputs = 0;
    for (const QString& dir : {root + "/../../fuzz/seeds/roundtrip", root + "/data/fuzz/roundtrip"}) {
        for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            ASSERT_FALSE(bytes.isEmpty());
            const auto mismatch = fuzz::roundTripMismatch(static_cast<unsigned char>(bytes[0]), bytes.mid(1));
            EXPECT_FALSE(mismatch) << f.filePath().toStdString() << ": " << mismatch.value_or("");
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0);
}

} // namespace

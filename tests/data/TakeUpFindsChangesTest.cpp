#include "common/MessageDlg.h"
#include "data/DataFiles.h"
#include "data/DataReader.h"
#include "data/InPlaceReader.h"
#include "platform/rtl/StringList.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>
#include <memory>
#include <vector>

namespace {

using kvtest::TReaderModel;
using kvtest::TLoadedFile;
using kvtest::TReaderScope;

// The blocks as the user meets them: shown names, and each block's rows as the values read.
struct TShown
{
    QStringList Names;
    std::vector<std::vector<double>> Rows;
    bool operator==(const TShown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TShown& s)
{
    for (qsizetype k = 0; k < s.Names.size(); ++k)
        out << " [" << s.Names[k].toStdString() << " " << s.Rows[std::size_t(k)].size() << " values]";
    return out;
}

TShown ShownOf(const TReaderModel& model)
{
    TShown s;
    for (const QString& key : model.Keys()) {
        const TDoubleTbl* table = model.Table(key);
        s.Names.append(model.Display(key));
        std::vector<double> values;
        for (int r = 0; r < table->GetRowCount(); ++r)
            for (int c = 0; c < table->ColCount; ++c)
                values.push_back(table->GetValue(r, c));
        s.Rows.push_back(values);
    }
    return s;
}

// A station's line: name, time and two readings.
QByteArray StationLines(int from, int count)
{
    QByteArray text;
    for (int i = from; i < from + count; ++i)
        text += (i % 2 == 0 ? "A," : "B,") + QByteArray::number(i) + ',' + QByteArray::number(i % 11 * 0.5 - 2) +
                ',' + QByteArray::number(i * 0.125) + '\n';
    return text;
}

class TakeUpFindsChanges : public kvtest::TWatchedReadTest<ShownOf>
{
protected:
    // Blocks named by field 0, the time and two readings after it, below one title line.
    const kvtest::TWatchRule Named = [] {
        kvtest::TWatchRule rule;
        rule.NameColumn = 1;
        return rule;
    }();
};

} // namespace

// A reading corrected in place, while the logger goes on writing or not, is found at the very
// next read, wherever the slice that read compares in turn lies: the file is read whole and the
// corrected value shown. Taken up, the page kept the old value until the slices came round to
// it: in the file's first 64 KiB and in the last megabyte before where the last read ended,
// which every take-up compares, and anywhere in a file that did not grow but whose change time
// moved.
TEST_F(TakeUpFindsChanges, AReadingCorrectedInPlaceIsShownAtTheNextRead)
{
    // Some 2.4 MB read in blocks of 64 KiB, each with its digest; the slice a take-up compares
    // beside the head and the end kept small, at the head.
    const QByteArray first = "Station,Time,Low,High\n" + StationLines(0, 130000);
    SetInPlaceReadLimits(1, 64 * 1024);
    SetTakeUpLookBytes(64 * 1024);
    const std::shared_ptr<void> restore(nullptr, [](void*) {
        SetInPlaceReadLimits(0, 0);
        SetTakeUpLookBytes(0);
    });
    ASSERT_GT(first.size(), 2 * 1024 * 1024);
    const struct
    {
        const char* what;
        qsizetype back; // how far before the old end
        bool grows;     // the logger writes its next line after the change
    } cases[] = {
        {"half a megabyte before the old end, a line added", 512 * 1024, true},
        {"a quarter of a megabyte before the old end, a line added", 256 * 1024, true},
        {"some 100 KiB before the old end, a line added", 100 * 1024, true},
        {"some 40 KiB after the head, past the slice of the take-up before, a line added", first.size() - 40 * 1024,
         true},
        {"in the middle, the size the same", first.size() / 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto followed = FirstRead(Named, first, QStringLiteral("logger%1.csv").arg(c.back));
        TReaderModel& model = followed->Model;
        TLoadedFile& files = followed->Files;
        const QString& path = followed->Path;
        ASSERT_EQ(files.Resumes.size(), 1u) << "the read left nothing to take up";
        // Taken up while nothing changed.
        Write(path, StationLines(130000, 2), QIODevice::Append);
        EXPECT_FALSE(Read(model, files, path)) << "the file was read whole";
        // A reading corrected, the same length, and the logger's next line.
        const qsizetype at = first.indexOf(",", first.size() - c.back) + 1;
        QByteArray corrected = first.mid(at, 1);
        corrected[0] = corrected[0] == '9' ? '1' : '9';
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(at));
            ASSERT_EQ(file.write(corrected), 1);
        }
        if (c.grows)
            Write(path, StationLines(130002, 1), QIODevice::Append);
        EXPECT_TRUE(NextRead(*followed, Named)) << "the change was not found";
    }
}

// A file plain ASCII through its first KiB takes the encoding its first line beyond ASCII
// gives, as its loaded text does, however far on another line would give another: UTF-8 names,
// and more than 64 KiB later names in bytes that only Shift_JIS reads. Judged in the read of
// the whole file and at a take-up that meets both.
TEST_F(TakeUpFindsChanges, TheFirstLineBeyondAsciiDecidesTheEncodingNotALaterOne)
{
    const QByteArray head = "Station,Time,Low,High\n" + StationLines(0, 100);
    ASSERT_GT(head.size(), 1024);
    QByteArray later;
    for (int i = 0; i < 3; ++i)
        later += "Z\xC3\xBCrich," + QByteArray::number(100 + i) + ",1,2\n";
    later += StationLines(103, 5000);
    ASSERT_GT(later.size(), 64 * 1024 + 64);
    for (int i = 0; i < 40; ++i)
        later += "\x93\x8C\x8B\x9E\x91\xE5\x8D\xE3," + QByteArray::number(5103 + i) + ",1,2\n";
    later += StationLines(5143, 100);
    const struct
    {
        const char* what;
        QByteArray first, added; // the file at the first read, and what the logger wrote since
    } cases[] = {
        {"read whole", head + later, StationLines(5243, 2)},
        {"taken up", head, later},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto followed =
            FirstRead(Named, c.first, QStringLiteral("%1.csv").arg(QLatin1String(c.what).size()));
        Write(followed->Path, c.added, QIODevice::Append);
        NextRead(*followed, Named);
        const QStringList names = ShownOf(followed->Model).Names;
        EXPECT_TRUE(names.join(u'|').contains(QString::fromUtf8("(Z\xC3\xBCrich)")))
            << names.join(u'|').toStdString();
    }
}

// A line beyond ASCII after the first KiB whose sample of the encoding runs past the bytes
// written so far does not settle the encoding: the logger's next lines may judge it otherwise,
// as names in bytes that Shift_JIS reads do here for a first name that UTF-8 reads too. The
// read once they are written shows the names a read of the whole file shows.
TEST_F(TakeUpFindsChanges, AnEncodingTheBytesWrittenSoFarDoNotDecideWaitsForTheNextOnes)
{
    const QByteArray head = "Station,Time,Low,High\n" + StationLines(0, 100);
    ASSERT_GT(head.size(), 1024);
    QByteArray first = head;
    for (int i = 0; i < 3; ++i)
        first += "Z\xC3\xBCrich," + QByteArray::number(100 + i) + ",1,2\n";
    QByteArray added;
    for (int i = 0; i < 40; ++i)
        added += "\x93\x8C\x8B\x9E\x91\xE5\x8D\xE3," + QByteArray::number(103 + i) + ",1,2\n";
    added += StationLines(143, 100);
    const auto followed = FirstRead(Named, first);
    Write(followed->Path, added, QIODevice::Append);
    NextRead(*followed, Named);
}

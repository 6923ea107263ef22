// CFile, CArchive and CStdioFile as the system's readers and writers use them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/files/StdioFile.h"
#include "tests/support/TempImage.h"

namespace
{

// Builds a byte string from the listed values, each cut to a char, so expected file contents can
// be written out byte by byte.
std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

TEST(Archive, StoresLittleEndianValuesAndNothingElse)
{
    // Each test gets its own temporary image, and paths under "Flash Disk" map to host files
    // through image.Host.
    r8test::TempImage image;
    {
        CFile f(u"\\Flash Disk\\v.dat", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        ar << static_cast<BYTE>(0xAB) << static_cast<WORD>(0x1234) << static_cast<SHORT>(-2) << 0x01020304
           << static_cast<DWORD>(0xFFFFFFFE) << 1.5f << -2.0;
        // The archive is closed before its file so that what it still holds reaches the file
        // before the file goes away.
        ar.Close();
        f.Close();
    }
    // Twenty-five bytes: 1 + 2 + 2 + 4 + 4 + 4 + 8 for the seven values. The archive therefore
    // adds no tags, lengths or padding between them.
    std::string expected = Bytes({0xAB, 0x34, 0x12, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF,
                                  0x00, 0x00, 0xC0, 0x3F, 0,    0,    0,    0,    0,    0,    0x00, 0xC0});
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/v.dat")), expected);

    CFile f(u"\\Flash Disk\\v.dat", CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    BYTE b;
    WORD w;
    SHORT s;
    int i;
    DWORD d;
    float fl;
    double db;
    ar >> b >> w >> s >> i >> d >> fl >> db;
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(d, 0xFFFFFFFEu);
    EXPECT_EQ(fl, 1.5f);
    EXPECT_EQ(db, -2.0);
}

TEST(Archive, ReadGivesShortCountButExtractionPastTheEndThrows)
{
    r8test::TempImage image;
    // Six bytes: four for the int extracted first, then two that only a short Read can get.
    r8test::WriteHostFile(image.Host("Flash Disk/short.dat"), Bytes({1, 0, 0, 0, 7, 8}));
    CFile f(u"\\Flash Disk\\short.dat", CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    int first = 0;
    ar >> first;
    EXPECT_EQ(first, 1);
    BYTE rest[8] = {};
    // Read returns however many bytes are left (2 of the 8 asked) rather than throwing, and then
    // returns 0 once nothing is left.
    EXPECT_EQ(ar.Read(rest, 8), 2u);
    EXPECT_EQ(rest[0], 7);
    EXPECT_EQ(ar.Read(rest, 8), 0u);
    DWORD more = 0;
    try {
        // Extraction of a fixed-size value, unlike Read, throws a heap-allocated CArchiveException
        // pointer with endOfFile. The catcher must call Delete on it.
        ar >> more;
        ADD_FAILURE() << "no exception past the end";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
}

TEST(Archive, BigBufferReachesTheFileOnlyOnCloseOrWhenFull)
{
    r8test::TempImage image;
    std::string host = image.Host("Flash Disk/strength.dat");
    // 130522 bytes is well under the 0x800000-byte buffer below, so the whole record stays in the
    // buffer until Close.
    const std::string record(130522, 'r');
    CFile f(u"\\Flash Disk\\strength.dat", CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite);
    {
        // A second archive on the same file later starts at the file position this one leaves,
        // which is record.size() after Close.
        CArchive ar(&f, CArchive::store, 0x800000);
        ar.Write(record.data(), static_cast<UINT>(record.size()));
        EXPECT_EQ(f.GetLength(), 0u);
        ar.Close();
        EXPECT_EQ(f.GetLength(), record.size());
    }
    {
        CArchive ar(&f, CArchive::store, 4096);
        // With a 4096-byte buffer, writing 5000 bytes sends one full buffer of 4096 to the file
        // and keeps the other 904 until Flush.
        ar.Write(record.data(), 5000);
        EXPECT_EQ(f.GetLength(), record.size() + 4096); // one full buffer went out
        ar.Flush();
        EXPECT_EQ(f.GetLength(), record.size() + 5000);
    }
    // The host file holds 130522 + 5000 bytes, so the second archive appended after the first and
    // overwrote nothing.
    f.Close();
    EXPECT_EQ(r8test::ReadHostFile(host).size(), record.size() + 5000);
}

TEST(Archive, LoadingCloseGivesUnusedBytesBack)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/p.dat"), Bytes({1, 0, 2, 0, 3, 0}));
    CFile f(u"\\Flash Disk\\p.dat", CFile::modeRead);
    {
        // The 4096-byte buffer reads all six bytes ahead, although only one WORD is extracted.
        CArchive ar(&f, CArchive::load, 4096);
        WORD w = 0;
        ar >> w;
        ar.Close();
    }
    // Closing a loading archive seeks the file back over the unused read-ahead, leaving it just
    // past the two bytes extracted. The next plain Read then gets the third byte, 2.
    EXPECT_EQ(f.GetPosition(), 2u);
    BYTE b = 0;
    EXPECT_EQ(f.Read(&b, 1), 1u);
    EXPECT_EQ(b, 2);
}

TEST(Archive, LargeBlocksAndValuesComeInFileOrderAndThePositionStaysExact)
{
    r8test::TempImage image;
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + (i >> 9)) & 0xFF);
    r8test::WriteHostFile(image.Host("Flash Disk/big.dat"), bytes);
    // Assembles the little-endian WORD at a byte offset, low byte first, matching how the archive
    // stores a WORD.
    auto wordAt = [&](std::size_t at) {
        return static_cast<WORD>(static_cast<BYTE>(bytes[at]) | static_cast<BYTE>(bytes[at + 1]) << 8);
    };
    // Blocks smaller and larger than a read-ahead and than the buffer, between
    // values, up to a block cut by the end of the file.
    const UINT blocks[] = {3, 100000, 5000, 70000, 65536, 1, 200000};
    // Buffer sizes run from smaller than most blocks up to larger than the whole 300000-byte file.
    for (int bufferSize : {16, 4096, 0x10000, 0x800000}) {
        SCOPED_TRACE(bufferSize);
        CFile f(u"\\Flash Disk\\big.dat", CFile::modeRead);
        std::string block(200000, '\0');
        std::size_t at = 0;
        {
            CArchive ar(&f, CArchive::load, bufferSize);
            for (UINT size : blocks) {
                WORD w = 0;
                ar >> w;
                ASSERT_EQ(w, wordAt(at));
                at += 2;
                // Traced: the positions go 2+3=5, 7+100000, 100009+5000, 105011+70000,
                // 175013+65536, 240551+1 = 240552. The last word ends at 240554, so the
                // 200000-byte block is cut to 300000 - 240554 = 59446 bytes.
                UINT want = static_cast<UINT>(std::min<std::size_t>(size, bytes.size() - at));
                ASSERT_EQ(ar.Read(block.data(), size), want);
                ASSERT_EQ(block.compare(0, want, bytes, at, want), 0) << size;
                at += want;
                // GetPosition counts only what has been handed out, not what is buffered ahead. It
                // must match the running offset after every step.
                ASSERT_EQ(ar.GetPosition(), at);
                if (at == bytes.size()) break;
            }
            ASSERT_EQ(at, bytes.size());
            ar.Close();
        }
        EXPECT_EQ(f.GetPosition(), bytes.size());

        // Closing in the middle gives back exactly what was read ahead.
        f.SeekToBegin();
        {
            CArchive ar(&f, CArchive::load, bufferSize);
            ASSERT_EQ(ar.Read(block.data(), 70001), 70001u);
            int i = 0;
            ar >> i;
            // 70001 bytes by Read plus a 4-byte int. The int starts at an odd offset, which may
            // straddle the buffer's edge.
            EXPECT_EQ(ar.GetPosition(), 70005u);
            ar.Close();
        }
        EXPECT_EQ(f.GetPosition(), 70005u);
    }

    // A storing archive counts what its buffer holds.
    CFile out(u"\\Flash Disk\\out.dat", CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&out, CArchive::store, 0x800000);
    ar.Write(bytes.data(), 1000);
    ar << 1.0;
    // A double is stored in 8 bytes, so 1000 + 8 = 1008 sit in the 8 MB buffer and the file is
    // still empty.
    EXPECT_EQ(out.GetLength(), 0u);
    // A storing archive's position includes what its buffer holds.
    EXPECT_EQ(ar.GetPosition(), 1008u);
    ar.Close();
    // After Close, the buffered 1008 bytes have reached the file and its position is just past
    // them.
    EXPECT_EQ(out.GetPosition(), 1008u);
}

// Parts of many sizes (empty ones, more parts than one system call takes)
// laid over `bytes` from `from`: the buffers and what each should receive.
struct PartsOver {
    std::vector<std::string> buffers;
    std::vector<CFile::Part> parts;
    std::string expected; // the bytes the parts should hold, in order
    PartsOver(const std::string& bytes, std::size_t from, int count)
    {
        // All strings are made before any pointer is taken. Growing the vector afterwards could
        // move the strings, and short strings keep their bytes inside the object, so the stored
        // pointers would dangle.
        buffers.resize(static_cast<std::size_t>(count));
        std::size_t at = from;
        for (int i = 0; i < count; ++i) {
            std::string& b = buffers[static_cast<std::size_t>(i)];
            // Every seventh part starting at index 3 is empty. The others have 1 + (i*37)%300
            // bytes, from 1 to 300: part 0 has 1, part 1 has 38, part 2 has 75. 0xEE marks bytes
            // that no read has filled.
            b.assign(i % 7 == 3 ? 0 : static_cast<std::size_t>(1 + (i * 37) % 300), '\xEE');
            parts.push_back({b.data(), static_cast<UINT>(b.size())});
            // substr clips at the end of bytes, so parts that lie past the end add nothing to
            // expected.
            if (at < bytes.size()) expected += bytes.substr(at, b.size());
            at += b.size();
        }
    }
    // Joins the buffers in order and keeps the first count bytes. Empty buffers contribute
    // nothing, so the result lines up with a read that fills the parts one after another.
    std::string Got(ULONGLONG count) const
    {
        std::string all;
        for (const std::string& b : buffers)
            all += b;
        return all.substr(0, static_cast<std::size_t>(count));
    }
};

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + (i >> 8)) & 0xFF);
    return bytes;
}

// A file that reads its own way: every byte it reads is turned over.
class TurningFile : public CFile
{
public:
    using CFile::CFile;
    UINT Read(void* buffer, UINT count) override
    {
        // Counts calls so the test can check that ReadParts goes through this override once per
        // part, empty parts included.
        ++reads;
        UINT got = CFile::Read(buffer, count);
        for (UINT i = 0; i < got; ++i)
            static_cast<BYTE*>(buffer)[i] ^= 0xFF;
        return got;
    }
    int reads = 0;
};

TEST(CFile, ReadPartsFillsThePartsInFileOrderUpToTheEnd)
{
    r8test::TempImage image;
    const std::string bytes = Pattern(200000);
    r8test::WriteHostFile(image.Host("Flash Disk/parts.dat"), bytes);
    struct Case {
        std::size_t from;
        int count; // more than 1024 parts pass the host's limit of parts per call
    } cases[] = {{0, 1}, {0, 1500}, {5, 2000}, {199000, 40}, {200000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        CFile f(u"\\Flash Disk\\parts.dat", CFile::modeRead);
        f.Seek(static_cast<LONGLONG>(c.from), CFile::begin);
        PartsOver over(bytes, c.from, c.count);
        const ULONGLONG got = f.ReadParts(over.parts.data(), c.count);
        ASSERT_EQ(got, over.expected.size());
        EXPECT_TRUE(over.Got(got) == over.expected);
        // ReadParts moves the file position by exactly the number of bytes it returns.
        EXPECT_EQ(f.GetPosition(), c.from + got);
    }

    // A subclass that overrides only Read is read through it, part by part.
    TurningFile f(u"\\Flash Disk\\parts.dat", CFile::modeRead);
    PartsOver over(bytes, 0, 50);
    const ULONGLONG got = f.ReadParts(over.parts.data(), 50);
    ASSERT_EQ(got, over.expected.size());
    std::string turned = over.expected;
    for (char& ch : turned)
        ch = static_cast<char>(ch ^ 0xFF);
    EXPECT_TRUE(over.Got(got) == turned);
    // Fifty parts give fifty Read calls, including the empty parts.
    EXPECT_EQ(f.reads, 50);
}

TEST(Archive, ReadPartsTakesTheBufferedBytesFirstAndLeavesTheArchiveAsReadValueByValue)
{
    r8test::TempImage image;
    const std::string bytes = Pattern(150000);
    r8test::WriteHostFile(image.Host("Flash Disk/parts.dat"), bytes);
    auto intAt = [&](std::size_t at) {
        int v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    struct Case {
        std::size_t skip; // bytes read value by value first: what the buffer then holds
        int count;        // parts
    } cases[] = {
        {4, 3},      // all parts in the buffer
        {4, 400},    // the buffer holds the front, one part across its end
        {4096, 400}, // the buffer used up
        {0, 1200},   // nothing read yet, cut by the end of the file
    };
    for (int bufferSize : {16, 4096, 0x800000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bufferSize << " " << c.skip << " " << c.count);
            CFile f(u"\\Flash Disk\\parts.dat", CFile::modeRead);
            CArchive ar(&f, CArchive::load, bufferSize);
            // Each int extracted here draws on the archive's buffer, so with skip 4 and a large
            // buffer most of the file is already read ahead when ReadParts starts.
            for (std::size_t at = 0; at < c.skip; at += 4) {
                int v = 0;
                ar >> v;
                ASSERT_EQ(v, intAt(at));
            }
            PartsOver over(bytes, c.skip, c.count);
            const ULONGLONG got = ar.ReadParts(over.parts.data(), c.count);
            ASSERT_EQ(got, over.expected.size());
            EXPECT_TRUE(over.Got(got) == over.expected);
            const std::size_t at = c.skip + static_cast<std::size_t>(got);
            // The archive's position after ReadParts equals the bytes taken so far, as if every
            // byte had been extracted singly.
            EXPECT_EQ(ar.GetPosition(), at);
            // When four bytes remain, one more int must come from the right place and Close must
            // give back any read-ahead. Otherwise the archive is at the end, and a one-byte Read
            // returns 0.
            if (at + 4 <= bytes.size()) {
                int v = 0;
                ar >> v;
                EXPECT_EQ(v, intAt(at));
                ar.Close();
                EXPECT_EQ(f.GetPosition(), at + 4);
            } else {
                BYTE b = 0;
                EXPECT_EQ(ar.Read(&b, 1), 0u);
                ar.Close();
                EXPECT_EQ(f.GetPosition(), bytes.size());
            }
        }
    }
}

// A file that writes its own way: every byte it writes is turned over.
class TurningWriteFile : public CFile
{
public:
    using CFile::CFile;
    void Write(const void* buffer, UINT count) override
    {
        // Counts calls so the test can check that WriteParts goes through this override once per
        // part.
        ++writes;
        std::string turned(static_cast<const char*>(buffer), count);
        for (char& ch : turned)
            ch = static_cast<char>(ch ^ 0xFF);
        CFile::Write(turned.data(), count);
    }
    int writes = 0;
};

TEST(Archive, WritePartsLeavesTheFileAsWriteOfEachPartAndFlush)
{
    r8test::TempImage image;
    const std::string bytes = Pattern(300000);
    // Parts of assorted lengths over `bytes`, some empty.
    auto partsOf = [&](int count) {
        std::vector<CFile::WritePart> parts;
        std::size_t at = 0;
        for (int i = 0; i < count; ++i) {
            // Uses the same part lengths as PartsOver, with every seventh part from index 3 empty.
            // The parts lie end to end over bytes from offset 0.
            const std::size_t n = i % 7 == 3 ? 0 : static_cast<std::size_t>(1 + (i * 37) % 300);
            parts.push_back({bytes.data() + at, static_cast<UINT>(n)});
            at += n;
        }
        return parts;
    };
    struct Case {
        // 5000 ints are 20000 bytes, more than the 16- and 4096-byte buffers hold, so part of them
        // reaches the file before the parts do.
        int before; // values written first: what the buffer holds
        int count;  // parts; more than 1024 pass the host's limit of parts per call
        bool inPlace;
    } cases[] = {{0, 1, false}, {3, 40, false}, {5000, 40, false}, {3, 1500, false}, {3, 1500, true}, {0, 0, false}};
    for (int bufferSize : {16, 4096, 0x800000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bufferSize << " " << c.before << " " << c.count << " " << c.inPlace);
            const auto parts = partsOf(c.count);
            std::string files[2];
            // Way 0 writes each part and then flushes, and way 1 calls WriteParts. The two files
            // must come out byte for byte equal.
            for (int way = 0; way < 2; ++way) {
                const char16_t* path = way ? u"\\Flash Disk\\one.dat" : u"\\Flash Disk\\each.dat";
                const std::string host = image.Host(way ? "Flash Disk/one.dat" : "Flash Disk/each.dat");
                // In place: over a longer file, which keeps its tail.
                if (c.inPlace) r8test::WriteHostFile(host, std::string(500000, 'x'));
                // Without modeCreate, the existing 500000-byte file is opened in place, so the
                // writes overwrite its front.
                CFile f(path, c.inPlace ? CFile::modeWrite : CFile::modeCreate | CFile::modeWrite);
                CArchive ar(&f, CArchive::store, bufferSize);
                for (int v = 0; v < c.before; ++v)
                    ar << v;
                if (way) {
                    ar.WriteParts(parts.data(), static_cast<int>(parts.size()));
                } else {
                    for (const auto& part : parts)
                        ar.Write(part.pBuffer, part.nCount);
                    ar.Flush();
                }
                // WriteParts must leave the archive's buffer empty, so the archive and the file
                // agree on the position, exactly as after the Write-and-Flush path.
                EXPECT_EQ(ar.GetPosition(), f.GetPosition()) << "nothing left in the buffer";
                // A value stored after the parts checks that the archive is still usable and
                // places it right after them.
                ar << 0x5A5A5A5A;
                ar.Close();
                f.Close();
                files[way] = r8test::ReadHostFile(host);
            }
            EXPECT_TRUE(files[0] == files[1]);
            std::string expected;
            for (int v = 0; v < c.before; ++v)
                expected.append(reinterpret_cast<const char*>(&v), 4);
            for (const auto& part : parts)
                expected.append(static_cast<const char*>(part.pBuffer), part.nCount);
            expected += "\x5A\x5A\x5A\x5A";
            // An in-place write keeps the rest of the longer file. Its length stays 500000, and
            // the tail is still 'x'.
            if (c.inPlace) expected += std::string(500000 - expected.size(), 'x');
            EXPECT_EQ(files[1].size(), expected.size());
            EXPECT_TRUE(files[1] == expected);
        }
    }

    // A subclass that overrides only Write is written through it, part by part.
    const auto parts = partsOf(50);
    {
        TurningWriteFile f(u"\\Flash Disk\\turned.dat", CFile::modeCreate | CFile::modeWrite);
        f.WriteParts(parts.data(), 50);
        // Fifty parts give fifty Write calls, so the override sees every part, empty ones
        // included.
        EXPECT_EQ(f.writes, 50);
        f.Close();
    }
    std::string turned;
    for (const auto& part : parts)
        turned.append(static_cast<const char*>(part.pBuffer), part.nCount);
    for (char& ch : turned)
        ch = static_cast<char>(ch ^ 0xFF);
    EXPECT_TRUE(r8test::ReadHostFile(image.Host("Flash Disk/turned.dat")) == turned);
}

TEST(CFile, WritePartsPastTheRoomIsDiskFullAndNeverCommitted)
{
    r8test::TempImage image;
    const std::string bytes = Pattern(2000);
    const std::string host = image.Host("Flash Disk/full.dat");
    r8test::WriteHostFile(host, "old");
    // Limits the flash storage to 1K before the file is opened.
    image.SetBench("storage", "flash_quota", "1K");
    CFile f(u"\\Flash Disk\\full.dat", CFile::modeCreate | CFile::modeWrite);
    // Two 700-byte parts make 1400 bytes, past the 1K limit even though each part alone would fit.
    const CFile::WritePart big[] = {{bytes.data(), 700}, {bytes.data() + 700, 700}};
    try {
        f.WriteParts(big, 2);
        ADD_FAILURE() << "a write past the quota did not throw";
    } catch (CFileException* e) {
        // The failure comes as a heap-allocated CFileException pointer with cause diskFull and the
        // OS error ERROR_DISK_FULL. The catcher must call Delete on it.
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        EXPECT_EQ(e->m_lOsError, ERROR_DISK_FULL);
        e->Delete();
    }
    f.Close();
    // The host file still reads "old" after Close. Neither the truncation asked for by modeCreate
    // nor any byte of the failed write reached it.
    EXPECT_EQ(r8test::ReadHostFile(host), "old");
}

TEST(CFile, OpenFailureFillsTheExceptionAndShortReadsDoNotThrow)
{
    r8test::TempImage image;
    CFile f;
    CFileException e;
    // Given an exception object, Open reports failure by returning false and filling the object
    // instead of throwing.
    EXPECT_FALSE(f.Open(u"\\Flash Disk\\none.set", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
    try {
        // The constructor has no exception parameter, so a failed open throws. A missing directory
        // gives ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
        CFile g(u"\\Flash Disk\\no\\none.set", CFile::modeRead);
        ADD_FAILURE();
    } catch (CFileException* ex) {
        EXPECT_EQ(ex->m_lOsError, ERROR_PATH_NOT_FOUND);
        ex->Delete();
    }
    r8test::WriteHostFile(image.Host("Flash Disk/para.set"), "abc");
    // The name is matched without regard to case.
    ASSERT_TRUE(f.Open(u"\\flash disk\\PARA.SET", CFile::modeRead | CFile::shareDenyNone));
    char buf[10] = {};
    EXPECT_EQ(f.Read(buf, 10), 3u);
    EXPECT_EQ(f.Read(buf, 10), 0u);
    // The path comes back in the case stored on disk, not the case given to Open.
    EXPECT_EQ(f.GetFilePath(), CString(u"\\Flash Disk\\para.set"));
    CFileStatus status;
    ASSERT_TRUE(f.GetStatus(status));
    EXPECT_EQ(status.m_size, 3u);
    EXPECT_EQ(std::u16string(status.m_szFullName), u"\\Flash Disk\\para.set");
    EXPECT_GT(status.m_ctime.GetTime(), 0);
    // The static GetStatus works from a path without an open file. It returns false, and does not
    // throw, for a missing file.
    ASSERT_TRUE(CFile::GetStatus(u"\\Flash Disk\\para.set", status));
    EXPECT_EQ(status.m_attribute, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(CFile::GetStatus(u"\\Flash Disk\\gone.set", status));
}

TEST(CFile, ModesAndSharesAsTheProgramsUseThem)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/d.dat"), "data");
    CFile holder(u"\\Flash Disk\\d.dat", CFile::modeRead | CFile::shareDenyWrite);
    CFileException e;
    CFile writer;
    // The holder denies writing to others, so a second opener asking to write fails even though it
    // shares everything itself.
    EXPECT_FALSE(writer.Open(u"\\Flash Disk\\d.dat", CFile::modeWrite | CFile::shareDenyNone, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(e.m_lOsError, ERROR_SHARING_VIOLATION);
    CFile reader;
    EXPECT_TRUE(reader.Open(u"\\Flash Disk\\d.dat", CFile::modeRead | CFile::shareDenyNone));
    reader.Close();
    // Compatibility mode is exclusive.
    CFile compat;
    // Without share flags, the open is exclusive and fails while the holder has the file open for
    // reading.
    EXPECT_FALSE(compat.Open(u"\\Flash Disk\\d.dat", CFile::modeRead, &e));
    holder.Close();
    // modeCreate with modeNoTruncate opens the existing file and keeps its "data".
    ASSERT_TRUE(writer.Open(u"\\Flash Disk\\d.dat", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    writer.SeekToEnd();
    writer.Write("+", 1);
    // After appending, the file holds "data+". SetLength cuts it to three bytes, "dat".
    writer.SetLength(3);
    writer.Close();
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/d.dat")), "dat");
}

TEST(CStdioFile, TextIsGbkWithCrLf)
{
    r8test::TempImage image;
    {
        // In text mode, each "\n" written goes out as CR LF, as the expected bytes show.
        CStdioFile f(u"\\Flash Disk\\log.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString(u"未命名\n");
        f.WriteString(u"μs µ\n");
        f.WriteString(u"tail");
    }
    std::string expected = Bytes(
        {0xCE, 0xB4, 0xC3, 0xFC, 0xC3, 0xFB, 0x0D, 0x0A, 0xA6, 0xCC, 's', ' ', '?', 0x0D, 0x0A, 't', 'a', 'i', 'l'});
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/log.txt")), expected);
    {
        CStdioFile f(u"\\Flash Disk\\log.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        f.SeekToEnd();
        f.WriteString(u"\nappended\n");
    }
    CStdioFile f(u"\\Flash Disk\\log.txt", CFile::modeRead);
    CString line;
    std::vector<CString> lines;
    // ReadString returns false at the end of the file. The CString form drops the line ending from
    // each line.
    while (f.ReadString(line))
        lines.push_back(line);
    // The leading "\n" of the appended text ends the "tail" line. Four lines come back, with no
    // empty line between "tail" and "appended".
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], CString(u"未命名"));
    EXPECT_EQ(lines[1], CString(u"μs ?"));
    EXPECT_EQ(lines[2], CString(u"tail"));
    EXPECT_EQ(lines[3], CString(u"appended"));
    f.SeekToBegin();
    TCHAR buf[4];
    // The buffer form reads at most three characters plus a terminating null, so the first call
    // fills the buffer with the three-character first line.
    ASSERT_NE(f.ReadString(buf, 4), nullptr);
    EXPECT_EQ(std::u16string(buf), u"未命名");
    ASSERT_NE(f.ReadString(buf, 4), nullptr);
    // The buffer form keeps the line ending. It comes back alone on the next call, as "\n" rather
    // than CR LF.
    EXPECT_EQ(std::u16string(buf), u"\n");
}

} // namespace

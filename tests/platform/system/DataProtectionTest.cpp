/*
 * Exercises sealing of secrets under a per-image device key. ProtectToText gives base64 text that
 * UnprotectFromText opens only under the same image's key. CryptProtectData and CryptUnprotectData
 * do the same for raw blobs with optional entropy, and ReadStoredSecret sorts a stored value into
 * empty, clear, protected or lost. Each test first makes a TempImage; the key file under .platform
 * exists after the first seal and is used by later calls and by child programs of the same image.
 * The tests rely on a blob of a 4-byte marker, a 24-byte nonce and a 16-byte tag, followed by the
 * ciphertext.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/system/DataProtection.h"
#include "platform/system/LocalMemory.h"
#include "tests/platform/system/SystemTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempImage.h"

namespace
{

// True only when every UTF-16 unit is in the base64 alphabet, so an empty text also passes.
bool Printable(const CString& text)
{
    for (char16_t c : text.Str()) {
        bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
                  c == u'/' || c == u'=';
        if (!ok) return false;
    }
    return true;
}

// Flips one bit of byte `at` of the blob behind a printable value.
CString Tampered(const CString& text, std::size_t at)
{
    // Narrowing each UTF-16 unit to a char holds because the sealed text is base64.
    std::string ascii(text.Str().begin(), text.Str().end());
    std::vector<unsigned char> raw(ascii.size());
    std::size_t len = 0;
    // The decode must succeed; len then holds the blob's byte count, e.g. 60 base64 characters
    // give 44 bytes for an empty secret.
    EXPECT_EQ(sodium_base642bin(raw.data(), raw.size(), ascii.data(), ascii.size(), nullptr, &len, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    raw.resize(len);
    // at() throws std::out_of_range when the blob has no byte at that offset, rather than writing
    // past it.
    raw.at(at) ^= 0x01;
    // ENCODED_LEN counts the terminating NUL, so the strlen resize below drops it before the text
    // is widened.
    std::string out(sodium_base64_ENCODED_LEN(len, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), raw.data(), len, sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return CString(std::u16string(out.begin(), out.end()));
}

} // namespace

class SecretRoundTrip : public testing::TestWithParam<const char16_t*>
{
};

TEST_P(SecretRoundTrip, ProtectedTextIsPrintableAndComesBack)
{
    r8test::TempImage image;
    CString secret(GetParam());
    CString sealed = ProtectToText(secret);
    ASSERT_FALSE(sealed.IsEmpty());
    EXPECT_TRUE(Printable(sealed)) << "no line breaks, ';' or '#' in an INI line";
    EXPECT_EQ(sealed.Left(4), CString(u"UjhQ")) << "the marker R8P1 leads the blob";
    EXPECT_NE(ProtectToText(secret), sealed) << "a fresh nonce each time";
    // back starts non-empty so the check shows that UnprotectFromText writes the secret, the empty
    // one included.
    CString back(u"untouched");
    ASSERT_TRUE(UnprotectFromText(sealed, back));
    EXPECT_EQ(back, secret);
}

// The cases cover an empty secret, non-ASCII text and the INI-breaking characters ';', '#', '='
// and a line break, all of which must still seal to printable text.
INSTANTIATE_TEST_SUITE_P(Cases, SecretRoundTrip,
                         testing::Values(u"", u"12345678", u"qfw90817263", u"密码 μs;#=\r\n",
                                         u"a much longer pass phrase of the collection server account 0123456789"));

TEST(DataProtection, AnythingButAnAuthenticBlobOfThisImageFails)
{
    r8test::TempImage image;
    CString sealed = ProtectToText(u"qfw90817263");
    ASSERT_FALSE(sealed.IsEmpty());
    // Every case must fail as invalid data, whether it is not base64, too short, has a trailing
    // byte or has one bit flipped in each of the four parts of the blob; cutting four characters
    // drops three bytes from the end.
    const CString cases[] = {
        CString(u"12345678"),
        CString(u""),
        CString(u"UjhQMQ=="),                // the marker alone
        sealed.Left(sealed.GetLength() - 4), // cut short
        sealed + u"\n",
        Tampered(sealed, 1),  // marker
        Tampered(sealed, 10), // nonce
        Tampered(sealed, 30), // tag
        Tampered(sealed, 50), // ciphertext
    };
    for (const auto& text : cases) {
        CString clear(u"kept");
        // Clearing the error first shows that each failure sets ERROR_INVALID_DATA itself.
        SetLastError(0);
        EXPECT_FALSE(UnprotectFromText(text, clear)) << text.ToAnsi();
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << text.ToAnsi();
        // A failed open leaves the output argument as it was.
        EXPECT_EQ(clear, CString(u"kept"));
    }
}

TEST(DataProtection, BlobOfAnotherImageFails)
{
    CString sealed;
    {
        // The first image lives only in this block, so the text is sealed under its key and opened
        // under the second image's own key.
        r8test::TempImage first;
        sealed = ProtectToText(u"secret of the first instrument");
        ASSERT_FALSE(sealed.IsEmpty());
    }
    r8test::TempImage second;
    CString clear;
    EXPECT_FALSE(UnprotectFromText(sealed, clear));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

// Args: the host file it writes the sealed text into.
const r8test::ChildRole kSealer("protection.sealer", [](const r8test::ChildArgs& args) {
    CString sealed = ProtectToText(u"from another program");
    r8test::WriteHostFile(args.at(0), sealed.ToAnsi());
    return 0;
});

TEST(DataProtection, DeviceKeyIsMadeOnceOwnerOnlyAndSharedByTheImagesPrograms)
{
    r8test::TempImage image;
    std::string keyPath = image.Host(".platform/device.key");
    // The sealer is a separate program in the same image; its text opening here shows that both
    // processes use the one key file, which is created with mode 0600 and is 32 bytes long.
    pid_t child = r8test::StartChildRole("protection.sealer", {image.Host("sealed.txt")});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WIFEXITED(r8test::WaitChild(child)));
    struct stat st {
    };
    ASSERT_EQ(stat(keyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    std::string sealed = r8test::ReadHostFile(image.Host("sealed.txt"));
    CString clear;
    ASSERT_TRUE(UnprotectFromText(CString(sealed.c_str()), clear));
    EXPECT_EQ(clear, CString(u"from another program"));
}

TEST(DataProtection, KeyReadableByOthersIsRefused)
{
    r8test::TempImage image;
    ASSERT_FALSE(ProtectToText(u"x").IsEmpty());
    std::string keyPath = image.Host(".platform/device.key");
    // Adding group read makes the next seal fail with ERROR_ACCESS_DENIED rather than use the key.
    chmod(keyPath.c_str(), 0640);
    SetLastError(0);
    EXPECT_TRUE(ProtectToText(u"x").IsEmpty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    std::filesystem::remove(keyPath);
    // The link target is a 0600 file of 32 bytes, so the refusal below comes from the link itself
    // and not from the target's mode or size.
    r8test::WriteHostFile(image.Host("other.key"), std::string(32, 'k'));
    chmod(image.Host("other.key").c_str(), 0600);
    std::filesystem::create_symlink(image.Host("other.key"), keyPath);
    EXPECT_TRUE(ProtectToText(u"x").IsEmpty()) << "never through a symbolic link";
}

TEST(DataProtection, BinaryBlobsWithEntropyAndLocalFree)
{
    r8test::TempImage image;
    BYTE secret[] = {0, 1, 2, 0xff};
    BYTE salt[] = {'s', 'a', 'l', 't'};
    DATA_BLOB in{sizeof secret, secret}, entropy{sizeof salt, salt}, sealed{0, nullptr}, out{0, nullptr};
    ASSERT_TRUE(CryptProtectData(&in, u"wifi", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed));
    // The size is the 4-byte marker, the 24-byte nonce, the 4 secret bytes and the 16-byte tag:
    // 48.
    EXPECT_EQ(sealed.cbData, 4u + 24u + sizeof secret + 16u);
    // Opening without the entropy must fail, since the entropy is mixed into the key.
    EXPECT_FALSE(CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "entropy is part of the key";
    // A non-null dummy shows that the call writes the description pointer, which comes back null
    // although a description was given at sealing.
    LPWSTR description = reinterpret_cast<LPWSTR>(1);
    ASSERT_TRUE(CryptUnprotectData(&sealed, &description, &entropy, nullptr, nullptr, 0, &out));
    EXPECT_EQ(description, nullptr);
    ASSERT_EQ(out.cbData, sizeof secret);
    EXPECT_EQ(std::memcmp(out.pbData, secret, sizeof secret), 0);
    // The caller owns both returned buffers and frees them with LocalFree, which returns null when
    // it succeeds.
    EXPECT_EQ(LocalFree(out.pbData), nullptr);
    EXPECT_EQ(LocalFree(sealed.pbData), nullptr);
}

// A stored secret is read as clear text only when it lacks the marker: a sealed
// value from another instrument or a damaged one never becomes the secret itself.
TEST(DataProtection, ReadStoredSecretTakesOnlyUnmarkedTextAsClear)
{
    // foreign is sealed under an image that is gone before it is read, so it carries the marker
    // but cannot be opened.
    CString foreign;
    {
        r8test::TempImage first;
        foreign = ProtectToText(u"key of another instrument");
    }
    r8test::TempImage image;
    CString sealed = ProtectToText(u"wifi-key");
    ASSERT_FALSE(sealed.IsEmpty());
    // The marker alone is too short to count as sealed and is taken as clear text, while a foreign
    // or tampered sealed value becomes Lost with an empty output and never stands as the secret.
    const struct {
        CString stored;
        StoredSecret kind;
        const char16_t* clear;
    } cases[] = {
        {CString(), StoredSecret::Empty, u""},
        {CString(u"12345678"), StoredSecret::Clear, u"12345678"},
        {CString(u"UjhQMQ=="), StoredSecret::Clear, u"UjhQMQ=="}, // too short for a sealed value
        {sealed, StoredSecret::Protected, u"wifi-key"},
        {foreign, StoredSecret::Lost, u""},
        {Tampered(sealed, 40), StoredSecret::Lost, u""},
    };
    for (const auto& c : cases) {
        // clear starts as "stale" so each case shows that the output is overwritten, with an empty
        // string for Empty and Lost.
        CString clear(u"stale");
        EXPECT_EQ(ReadStoredSecret(c.stored, clear), c.kind) << c.stored.ToAnsi();
        EXPECT_EQ(clear, CString(c.clear)) << c.stored.ToAnsi();
        // IsProtectedText judges the form only, so a Lost value counts as protected even though it
        // cannot be opened.
        EXPECT_EQ(IsProtectedText(c.stored), c.kind == StoredSecret::Protected || c.kind == StoredSecret::Lost);
    }
}

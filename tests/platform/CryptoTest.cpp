/*
 * Checks the hash, MAC, encryption, random and key derivation functions of Crypto against
 * published vectors and against input they must refuse. Expected values are lowercase hex text,
 * and results are turned into hex before comparison, so a failure prints readable digits. Refusal
 * shows in the return value: an empty optional from the GCM functions, an empty byte array from
 * HKDF and scrypt.
 */
#include "platform/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>

namespace {

// Decodes a vector's hex text. QByteArray::fromHex skips characters that are not hex digits, so a
// typing slip in a table shows up later as a mismatch, not as an error here.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Returns std::string so that EXPECT_EQ against a const char * compares the text, not the
// pointers.
std::string toHex(const QByteArray &data)
{
    return data.toHex().toStdString();
}

// FIPS 180-2 examples.
struct DigestVector {
    const char *name;
    QByteArray message;
    const char *digest;
};

// The third message is 56 bytes long (448 / 8). SHA-256 padding adds at least 9 bytes, and 56 + 9
// = 65 no longer fits one 64-byte block, so this vector exercises the spill into a second block.
const DigestVector sha256Vectors[] = {
    {"empty", QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", QByteArray("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448 bits",
        QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

TEST(CryptoSha256, MatchesPublishedDigests)
{
    for (const DigestVector &v : sha256Vectors) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(toHex(Crypto::sha256(v.message)), v.digest);
    }
}

// The digest must not depend on how the input is cut. For the empty vector the loop body does not
// run, so result() is also checked on a hash that was given no data.
TEST(CryptoSha256, PiecesGiveTheDigestOfTheWhole)
{
    for (const DigestVector &v : sha256Vectors) {
        SCOPED_TRACE(v.name);
        // One byte at a time, and empty pieces between them.
        Crypto::Sha256 hash;
        for (qsizetype i = 0; i < v.message.size(); ++i) {
            hash.addData(v.message.mid(i, 1));
            hash.addData(QByteArray());
        }
        // The first result() call finishes the hash; the second must return an empty array and not
        // the digest again.
        EXPECT_EQ(toHex(hash.result()), v.digest);
        EXPECT_TRUE(hash.result().isEmpty()) << "a finished hash takes nothing more";
    }
}

// RFC 4231 (case 5, a truncated output, does not apply).
struct HmacVector {
    const char *name;
    QByteArray key;
    QByteArray data;
    const char *mac;
};

// Key lengths fall on both sides of the 64-byte SHA-256 block: 20, 4 and 25 bytes are padded up to
// it, while the 131-byte keys of the last two cases are first hashed down to 32 bytes.
const HmacVector hmacVectors[] = {
    {"case 1",
        QByteArray(20, '\x0b'),
        QByteArray("Hi There"),
        "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"case 2",
        QByteArray("Jefe"),
        QByteArray("what do ya want for nothing?"),
        "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"case 3",
        QByteArray(20, '\xaa'),
        QByteArray(50, '\xdd'),
        "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    {"case 4",
        hex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
        QByteArray(50, '\xcd'),
        "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    {"case 6, key longer than a block",
        QByteArray(131, '\xaa'),
        QByteArray("Test Using Larger Than Block-Size Key - Hash Key First"),
        "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {"case 7, key and data longer than a block",
        QByteArray(131, '\xaa'),
        QByteArray("This is a test using a larger than block-size key and a larger than block-size data. The key "
                   "needs to be hashed before being used by the HMAC algorithm."),
        "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
};

TEST(CryptoHmacSha256, MatchesRfc4231)
{
    for (const HmacVector &v : hmacVectors) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(toHex(Crypto::hmacSha256(v.key, v.data)), v.mac);
    }
}

TEST(CryptoHmacSha256, EmptyKeyIsAValidKey)
{
    // HMAC-SHA256 with an empty key and empty message, a widely published value.
    EXPECT_EQ(toHex(Crypto::hmacSha256(QByteArray(), QByteArray())),
        "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

// McGrew and Viega's GCM test cases 13-16 (256-bit keys).
struct GcmVector {
    const char *name;
    const char *key;
    const char *nonce;
    const char *plaintext;
    const char *aad;
    const char *ciphertext;
    const char *tag;
};

const char *const zeroKey = "0000000000000000000000000000000000000000000000000000000000000000";
const char *const zeroNonce = "000000000000000000000000";
const char *const key15 = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
const char *const nonce15 = "cafebabefacedbaddecaf888";

// Case 16 is case 15 without the last 4 plaintext bytes, leaving 60: three full blocks and one of
// 12. GCM encrypts in counter mode, so its ciphertext is the first 60 bytes of case 15's; the tag
// differs, as it also covers the lengths and the 20 bytes of AAD.
const GcmVector gcmVectors[] = {
    {"case 13, empty plaintext", zeroKey, zeroNonce, "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"case 14, one zero block",
        zeroKey,
        zeroNonce,
        "00000000000000000000000000000000",
        "",
        "cea7403d4d606b6e074ec5d3baf39d18",
        "d0d1c8a799996bf0265b98b5d48ab919"},
    {"case 15, four blocks",
        key15,
        nonce15,
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
        "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
        "",
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
        "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
        "b094dac5d93471bdec1a502270e3cc6c"},
    {"case 16, AAD and a partial block",
        key15,
        nonce15,
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
        "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
        "feedfacedeadbeeffeedfacedeadbeefabaddad2",
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
        "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
        "76fc6ece0f4e1768cddf8853bb2d551b"},
};

TEST(CryptoAesGcm, SealMatchesPublishedVectors)
{
    for (const GcmVector &v : gcmVectors) {
        SCOPED_TRACE(v.name);
        const auto box = Crypto::aesGcmSeal(hex(v.key), hex(v.plaintext), hex(v.nonce), hex(v.aad));
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(toHex(box->nonce), v.nonce);
        EXPECT_EQ(toHex(box->ciphertext), v.ciphertext);
        EXPECT_EQ(toHex(box->tag), v.tag);
        // combined() is nonce, ciphertext and tag with nothing between them: 12 + 60 + 16 = 88
        // bytes for case 16. fromCombined depends on the same layout.
        EXPECT_EQ(toHex(box->combined()), std::string(v.nonce) + v.ciphertext + v.tag);
    }
}

// Opens the genuine box first, then changes one input at a time on a copy. The good open matters:
// without it the refusals could pass simply because nothing opens.
TEST(CryptoAesGcm, OpenOfPublishedVectorsAndTheirTamperedForms)
{
    for (const GcmVector &v : gcmVectors) {
        SCOPED_TRACE(v.name);
        const QByteArray key = hex(v.key);
        const QByteArray aad = hex(v.aad);
        const auto box = Crypto::SealedBox::fromCombined(hex(v.nonce) + hex(v.ciphertext) + hex(v.tag));
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(toHex(box->nonce), v.nonce);
        EXPECT_EQ(toHex(box->ciphertext), v.ciphertext);
        EXPECT_EQ(toHex(box->tag), v.tag);

        const auto opened = Crypto::aesGcmOpen(key, *box, aad);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(toHex(*opened), v.plaintext);

        Crypto::SealedBox badTag = *box;
        // Flips the lowest bit of the last tag byte, 0x8b to 0x8a in case 13, so a comparison that
        // stops short of all 16 bytes would be caught.
        badTag.tag[15] = static_cast<char>(badTag.tag[15] ^ 0x01);
        EXPECT_FALSE(Crypto::aesGcmOpen(key, badTag, aad).has_value());

        // Case 13 has no ciphertext, so there is no byte 0 to change.
        if (!box->ciphertext.isEmpty()) {
            Crypto::SealedBox badCiphertext = *box;
            badCiphertext.ciphertext[0] = static_cast<char>(badCiphertext.ciphertext[0] ^ 0x80);
            EXPECT_FALSE(Crypto::aesGcmOpen(key, badCiphertext, aad).has_value());
        }

        Crypto::SealedBox badNonce = *box;
        badNonce.nonce[0] = static_cast<char>(badNonce.nonce[0] ^ 0x01);
        EXPECT_FALSE(Crypto::aesGcmOpen(key, badNonce, aad).has_value());

        // Adding AAD where there was none, or changing it, must fail too.
        QByteArray badAad = aad.isEmpty() ? QByteArray("x") : aad;
        if (!aad.isEmpty())
            badAad[0] = static_cast<char>(badAad[0] ^ 0x01);
        EXPECT_FALSE(Crypto::aesGcmOpen(key, *box, badAad).has_value());

        QByteArray otherKey = key;
        // The last of the 32 key bytes is changed, so a key cut short on the way to the cipher
        // would show.
        otherKey[31] = static_cast<char>(otherKey[31] ^ 0x01);
        EXPECT_FALSE(Crypto::aesGcmOpen(otherKey, *box, aad).has_value());
    }
}

TEST(CryptoAesGcm, RejectsWrongSizes)
{
    const QByteArray key(32, '\x42');
    const auto box = Crypto::aesGcmSeal(key, QByteArray("secret"));
    ASSERT_TRUE(box.has_value());

    // 16 and 24 bytes are valid AES key lengths, but these functions take 256-bit keys and must
    // refuse them instead of switching to AES-128 or AES-192. 31 and 33 are the nearest misses.
    for (const int size : {0, 16, 24, 31, 33}) {
        SCOPED_TRACE(size);
        const QByteArray wrongKey(size, '\x42');
        EXPECT_FALSE(Crypto::aesGcmSeal(wrongKey, QByteArray("secret")).has_value());
        EXPECT_FALSE(Crypto::aesGcmOpen(wrongKey, *box).has_value());
    }

    for (const int size : {8, 11, 13, 16}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(Crypto::aesGcmSeal(key, QByteArray("secret"), QByteArray(size, '\x01')).has_value());
        Crypto::SealedBox wrongNonce = *box;
        wrongNonce.nonce = QByteArray(size, '\x01');
        EXPECT_FALSE(Crypto::aesGcmOpen(key, wrongNonce).has_value());
    }

    Crypto::SealedBox shortTag = *box;
    // Leaves 12 of the 16 tag bytes. They are still the right leading bytes, so the refusal has to
    // come from the length.
    shortTag.tag.chop(4);
    EXPECT_FALSE(Crypto::aesGcmOpen(key, shortTag).has_value());
}

TEST(CryptoAesGcm, FromCombinedNeedsNonceAndTag)
{
    EXPECT_FALSE(Crypto::SealedBox::fromCombined(QByteArray()).has_value());
    // 12 + 16 = 28 bytes is the smallest possible box, so 27 must fail and 28 must give an empty
    // ciphertext. fromCombined has no key and cannot judge the tag; that is left to aesGcmOpen.
    EXPECT_FALSE(Crypto::SealedBox::fromCombined(QByteArray(27, '\0')).has_value());

    const auto empty = Crypto::SealedBox::fromCombined(QByteArray(28, '\0'));
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->nonce.size(), Crypto::gcmNonceSize);
    EXPECT_TRUE(empty->ciphertext.isEmpty());
    EXPECT_EQ(empty->tag.size(), Crypto::gcmTagSize);
}

TEST(CryptoAesGcm, RandomNonceRoundTrip)
{
    const QByteArray key = Crypto::randomBytes(32);
    const QByteArray plaintext("meeting notes");
    const QByteArray aad("header");
    // With {} as the nonce, seal picks one itself. Sealing the same input twice must give
    // different nonces, because repeating one under the same key breaks GCM's secrecy and its
    // protection against forgery.
    const auto first = Crypto::aesGcmSeal(key, plaintext, {}, aad);
    const auto second = Crypto::aesGcmSeal(key, plaintext, {}, aad);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(first->nonce.size(), Crypto::gcmNonceSize);
    EXPECT_NE(first->nonce, second->nonce);
    EXPECT_NE(first->ciphertext, second->ciphertext);

    const QByteArray combined = first->combined();
    EXPECT_EQ(combined.size(), Crypto::gcmNonceSize + plaintext.size() + Crypto::gcmTagSize);
    const auto box = Crypto::SealedBox::fromCombined(combined);
    ASSERT_TRUE(box.has_value());
    // Compares an optional with a plain value, so a failed open counts as unequal and fails the
    // test too.
    EXPECT_EQ(Crypto::aesGcmOpen(key, *box, aad), plaintext);
}

TEST(CryptoRandom, GivesTheAskedLength)
{
    EXPECT_TRUE(Crypto::randomBytes(0).isEmpty());
    EXPECT_TRUE(Crypto::randomBytes(-5).isEmpty());
    EXPECT_EQ(Crypto::randomBytes(1).size(), 1);
    EXPECT_EQ(Crypto::randomBytes(1000).size(), 1000);

    // The set drops duplicates, so a size of 8 means that no two of the draws were equal.
    QSet<QByteArray> seen;
    for (int i = 0; i < 8; ++i)
        seen.insert(Crypto::randomBytes(16));
    EXPECT_EQ(seen.size(), 8);
}

TEST(CryptoHkdf, MatchesRfc5869)
{
    const QByteArray ikm(22, '\x0b');
    // 42 bytes take two 32-byte HMAC blocks with the second cut to 10, so both the chaining and
    // the cut are checked.
    EXPECT_EQ(Crypto::hkdfSha256(ikm,
                  QByteArray::fromHex("000102030405060708090a0b0c"),
                  QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9"),
                  42)
                  .toHex(),
        QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
    EXPECT_EQ(Crypto::hkdfSha256(ikm, {}, {}, 42).toHex(),
        QByteArray("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));
    EXPECT_TRUE(Crypto::hkdfSha256(ikm, {}, {}, 0).isEmpty());
    // HKDF numbers its blocks with a single byte, which limits the output to 255 * 32 = 8160
    // bytes; 8161 must be refused, not cut short.
    EXPECT_TRUE(Crypto::hkdfSha256(ikm, {}, {}, 255 * 32 + 1).isEmpty());
}

TEST(CryptoScrypt, MatchesRfc7914)
{
    // The numbers are the cost N, the block size r, the parallelism p and the output length.
    // Memory use grows with 128 * N * r, about 1 MiB for the second vector.
    EXPECT_EQ(Crypto::scrypt({}, {}, 16, 1, 1, 64).toHex(),
        QByteArray("77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
                   "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906"));
    EXPECT_EQ(Crypto::scrypt("password", "NaCl", 1024, 8, 16, 64).toHex(),
        QByteArray("fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
                   "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640"));
    EXPECT_TRUE(Crypto::scrypt("p", "s", 1000, 8, 1, 32).isEmpty()) << "not a power of two";
    EXPECT_TRUE(Crypto::scrypt("p", "s", 1024, 0, 1, 32).isEmpty());
}

} // namespace

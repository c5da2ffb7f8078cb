// Windows: the disc id from our own table text, hashed by the system's CNG provider.
#include "meta/musicbrainz_toc.h"

#include <windows.h>

#include <bcrypt.h>

namespace vlr::meta {

namespace {

// SHA-1 of the text through CNG into the 20-byte digest; false if any step fails. Once the
// provider has opened, the hash handle and provider are released on every path.
bool sha1(const std::string& text, unsigned char digest[20])
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0)))
        return false;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    ok = ok
        && BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(text.data())),
            static_cast<ULONG>(text.size()), 0))
        && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, 20, 0));
    if (hash)
        BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok;
}

} // namespace

// Builds the table text, hashes it and turns the digest into the id; a table the text builder
// refuses is reported with its reason.
bool musicBrainzDiscId(int first, int last, const int offsets[100], std::string& id, std::string& error)
{
    std::string text;
    if (!musicBrainzTocText(first, last, offsets, text, error)) {
        error = "the table makes no disc id: " + error;
        return false;
    }
    unsigned char digest[20];
    if (!sha1(text, digest)) {
        error = "the system's SHA-1 is not available";
        return false;
    }
    id = musicBrainzIdOfDigest(digest);
    return true;
}

} // namespace vlr::meta

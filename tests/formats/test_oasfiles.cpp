// The OASIS reader on files written by other tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "database/gdserror.h"
#include "formats/gdsreader.h"
#include "formats/loader.h"
#include "oastestutil.h"
#include "testfiles.h"

using namespace oastest;
using namespace testfiles;

namespace {

// Each test file keeps its own copy of this data root, fixed at build time by QVR_TESTDATA_DIR.
const std::string kData = QVR_TESTDATA_DIR;

bool IsOasisName(const std::string& name)
{
    // Matches ".oas" anywhere in the name, so gzip copies such as "vexriscv.oas.gz" are picked up
    // too.
    return name.find(".oas") != std::string::npos;
}

// The file type comes from the loader's detection rather than from the name; reader errors are
// thrown to the caller, and no reader is returned then.
std::unique_ptr<COASReader> ReadFile(const std::string& path)
{
    std::unique_ptr<COASReader> r(new COASReader());
    r->SetFileType(CLoader::GetFileType(path.c_str()));
    r->ParseFile(path.c_str());
    return r;
}

bool IsNegative(const std::string& path)
{
    // Suffix match on the base name: the leading slash and the strict length test keep
    // "/t13.11.oas" from matching "/t3.11.oas", while "dir/t3.11.oas" matches it.
    for (const char* n : {"/t2.3.oas", "/t2.5.oas", "/t3.3.oas", "/t3.4.oas", "/t3.6.oas", "/t3.7.oas", "/t3.8.oas",
                          "/t3.11.oas"})
        if (path.size() > std::strlen(n) && path.compare(path.size() - std::strlen(n), std::string::npos, n) == 0)
            return true;
    return false;
}

}  // namespace

TEST(OasFiles, EveryValidFileLoadsAndTheNegativeOnesFail)
{
    std::vector<std::string> files;
    FindFiles(kData + "/oasis", IsOasisName, files);
    FindFiles(kData + "/gz", IsOasisName, files);
    // Sorted so that failures come out in the same order on every file system.
    std::sort(files.begin(), files.end());
    // More than 50 files guards against a missing or empty data directory, which would let the
    // loop pass without reading anything.
    ASSERT_GT(files.size(), 50u);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        std::string error;
        std::unique_ptr<COASReader> r;
        try {
            r = ReadFile(f);
        } catch (const COASError& e) {
            error = e.GetMessage();
        } catch (const CGDSError& e) {
            error = e.GetMessage();
        }
        // A negative file passes only by throwing one of the two reader errors; an exception of
        // any other type is not caught here.
        if (IsNegative(f)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(error, "");
        // After a failed read r is still null, so the library check is skipped rather than
        // dereferencing it.
        if (!r)
            continue;
        ASSERT_EQ(r->GetLibraries().size(), 1u);
    }
}

namespace {

// Sums the per-layer counts of every library the reader returns into one map.
LayerCountMap CountOas(const std::string& path)
{
    LayerCountMap counts;
    std::unique_ptr<COASReader> r = ReadFile(path);
    for (CGDSLib* lib : r->GetLibraries())
        CountLibrary(lib, counts);
    return counts;
}

LayerCountMap CountGds(const std::string& path)
{
    LayerCountMap counts;
    CGDSReader r;
    r.SetFileType(CLoader::GetFileType(path.c_str()));
    // Options are set before ParseFile, which does the reading; detection lets the same call read
    // the .gds.gz twin.
    r.SetReadAll(true);
    r.ParseFile(path.c_str());
    for (CGDSLib* lib : r.GetLibraries())
        CountLibrary(lib, counts);
    return counts;
}

std::vector<uint8_t> Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration; a file that cannot
    // be opened gives an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Reads bytes that may be damaged: true when they load, false for a reader error; any
// other outcome fails the test.
bool TryRead(const std::vector<uint8_t>& bytes)
{
    try {
        ReadBytes(bytes);
        return true;
    } catch (const COASError&) {
    } catch (const CGDSError&) {
    }
    return false;
}

}  // namespace

TEST(OasFiles, SameElementCountsPerLayerAsTheGdsTwin)
{
    // The GDS-II file is what another tool made of both OASIS files read into one layout.
    LayerCountMap oas = CountOas(kData + "/oasis/klayout/blend_crash1.oas");
    // Adds the second file's counts into the first map, one tuple part at a time; operator[]
    // creates a zeroed entry for a layer only the second file has.
    for (const auto& kv : CountOas(kData + "/oasis/klayout/blend_crash2.oas")) {
        auto& c = oas[kv.first];
        std::get<0>(c) += std::get<0>(kv.second);
        std::get<1>(c) += std::get<1>(kv.second);
        std::get<2>(c) += std::get<2>(kv.second);
    }
    const LayerCountMap gds = CountGds(kData + "/gz/klayout/blend_crash_au.gds.gz");
    // More than ten layers keeps two empty maps from comparing equal.
    EXPECT_GT(gds.size(), 10u);
    EXPECT_EQ(oas, gds);
}

TEST(OasFiles, DamagedCopiesFailCleanly)
{
    const char* files[] = {"oasis/klayout/t14.1.oas",     "oasis/klayout/t3.1.oas",        "oasis/klayout/t8.1.oas",
                           "oasis/klayout/t9.1.oas",      "oasis/klayout/t6.1.oas",        "oasis/klayout/paths_au.oas",
                           "oasis/klayout/blend_crash1.oas", "oasis/oasistools_jl/nested.oas", "oasis/ihp/SP01.oas"};
    // A fixed seed gives the same damage on every run. The first call computes 12345 * 1664525 +
    // 1013904223 = 21562465348, which wraps mod 2^32 to 87628868; >> 8 then returns 342300.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> original = Slurp(kData + "/" + name);
        // At least 21 bytes keeps original.size() - 13 above zero for the modulo below.
        ASSERT_GT(original.size(), 20u);
        // The undamaged copy must load, so any later failure comes from the damage alone.
        ASSERT_TRUE(TryRead(original));
        // Cut at 40 places: every cut before END fails.
        for (int i = 0; i < 40; ++i) {
            // cut runs from 13 to size - 1, so the first 13 bytes always stay and at least the
            // last byte is dropped; only an outcome other than true or a reader error fails the
            // test.
            const size_t cut = 13 + size_t(next()) % (original.size() - 13);
            std::vector<uint8_t> bytes(original.begin(), original.begin() + cut);
            TryRead(bytes);
        }
        // Overwrite one to three bytes at 150 places.
        for (int i = 0; i < 150; ++i) {
            std::vector<uint8_t> bytes = original;
            const int n = 1 + int(next() % 3);
            // Position and value each take a fresh next(), so every overwritten byte advances the
            // seed twice; the value keeps the low 8 bits.
            for (int k = 0; k < n; ++k)
                bytes[13 + next() % (bytes.size() - 13)] = uint8_t(next());
            TryRead(bytes);
        }
    }
}

TEST(OasFiles, StrictTablesReadAheadGiveTheSameLayoutAsNamesResolvedAfterwards)
{
    // From a path the reader follows the table offsets to the names first; from memory
    // it resolves them after the read.
    for (const char* name : {"/oasis/ihp/SP01.oas", "/oasis/klayout/blend_crash1.oas", "/oasis/oasistools_jl/nested.oas",
                             "/oasis/klayout/strm2oas_a.oas", "/oasis/klayout/issue-1214_au_NOT_GZIP.oas.gz"}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<COASReader> fromPath = ReadFile(kData + name);
        const std::unique_ptr<COASReader> fromMemory = ReadBytes(Slurp(kData + name));
        // More than one entry keeps two empty listings from matching.
        const std::vector<std::string> a = ListAll(*fromPath), b = ListAll(*fromMemory);
        EXPECT_GT(a.size(), 1u);
        EXPECT_EQ(a, b);
    }
}

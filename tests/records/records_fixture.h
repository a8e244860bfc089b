// A store with every record codec registered, for encoding records to hex ("21 04 00 ...")
// and reading hex back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "records/records.h"
#include "storage/binary_reader.h"
#include "storage/binary_writer.h"
#include "storage/varn.h"

namespace pantrelo::record_tests {

// Blanks are skipped between pairs of digits, so the spaced constants and the compact golden lines
// both work. Two digits that are not hexadecimal make std::stoi throw.
inline std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

inline std::string toHex(const std::uint8_t* p, std::size_t n) {
    std::string out;
    // Room for a blank, two digits and the terminating zero.
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        // The first byte has no blank before it, so the result can be compared directly with a
        // constant.
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
        out += b;
    }
    return out;
}

class RecordsTest : public ::testing::Test {
protected:
    RecordsTest() : store(executor) { registerRecordAdapters(store); }

    std::string encode(std::shared_ptr<const varn::Object> record) {
        varn::BinaryWriter w(&store);
        w.writeValue(varn::Value(std::move(record)));
        return toHex(w.data(), w.size());
    }
    varn::Value decode(const std::string& hex) {
        auto bytes = fromHex(hex);
        varn::BinaryReader r(bytes.data(), bytes.size(), &store);
        varn::Value v = r.readValue();
        // EXPECT rather than ASSERT, which would need a function returning void. Bytes left over
        // mean the frame was longer than its value.
        EXPECT_EQ(r.remaining(), 0u);
        return v;
    }

    // Declared before the store, which is constructed from it: members are initialised in the
    // order of declaration.
    varn::ManualExecutor executor;
    varn::BoxStore store;
};

}  // namespace pantrelo::record_tests

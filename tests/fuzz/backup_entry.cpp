#include "backup_entry.h"

#include <QByteArray>
#include <QDateTime>

#include "backup/backup_format.h"
#include "records/records.h"
#include "storage/binary_writer.h"
#include "storage/frame.h"
#include "storage/varn.h"

namespace pantrelo::fuzz {

std::string readBackupFile(const std::uint8_t* data, std::size_t size) {
    static varn::ManualExecutor executor;
    static varn::BoxStore store(executor);
    static const bool registered = (registerRecordAdapters(store), true);
    (void)registered;
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    backup::Contents contents;
    try {
        contents = backup::fromJson(json);
    } catch (const backup::BackupError& e) {
        if (e.message().isEmpty()) return "a refusal without a message";
        return {};
    } catch (const std::exception& e) {
        return std::string("the reader threw something else: ") + e.what();
    }
    // Whatever was accepted must go into the boxes: a frame the store refuses would fail the
    // restore half-way, or every later write.
    varn::BinaryWriter writer(&store);
    for (const auto& [box, entries] : contents.boxes) {
        for (const auto& [key, value] : entries) {
            try {
                writer.clear();
                varn::Frame frame = varn::Frame::put(key, value);
                writer.writeFrame(frame);
            } catch (const std::exception& e) {
                return "box " + box + " accepted an entry the store cannot write: " + e.what();
            }
        }
    }
    // And it reads back the same from its own export.
    try {
        const backup::Contents again =
            backup::fromJson(backup::toJson(contents, QDateTime::fromSecsSinceEpoch(0)));
        for (const auto& [box, entries] : contents.boxes)
            if (again.entries(box) != entries) return "box " + box + " changed on a round trip";
    } catch (const std::exception& e) {
        return std::string("the export of an accepted backup does not read back: ") + e.what();
    }
    return {};
}

}  // namespace pantrelo::fuzz

#include "storage/file_check.h"

#include <exception>
#include <utility>

#include "storage/errors.h"
#include "storage/internal/keystore.h"
#include "storage/internal/recovery.h"

namespace varn {

FileCheck checkBoxFile(File& file, std::uint64_t fileSize, const TypeRegistry* registry) {
    FileCheck check;
    Keystore keystore;
    std::uint64_t soundEnd = 0;
    try {
        const ScanResult result = scanFrames(file, fileSize, registry, [&](Frame&& frame) {
            soundEnd = static_cast<std::uint64_t>(frame.offset) + frame.length;
            ++check.frames;
            keystore.insert(std::move(frame), false);
        });
        if (result.damaged) {
            check.fault = FileCheck::Fault::Damaged;
            check.badOffset = result.goodEnd;
            check.reason = result.reason;
        }
    } catch (const IoError&) {
        throw;
    } catch (const std::exception& e) {
        // A sound frame (length and CRC match) whose key or value does not parse: the frames
        // before it were applied, so it starts where the last of them ended.
        check.fault = FileCheck::Fault::Unparsable;
        check.badOffset = soundEnd;
        check.reason = e.what();
    }
    if (check.fault != FileCheck::Fault::None) {
        const Survey survey = surveyBoxFile(file, fileSize, registry);
        check.kind = survey.kind;
        check.framesKept = survey.framesRecovered;
        check.framesLost = survey.framesLost;
        check.bytesDropped = survey.bytesDropped;
    }
    check.liveEntries = keystore.length();
    check.deadFrames = keystore.deletedEntries();
    return check;
}

}  // namespace varn

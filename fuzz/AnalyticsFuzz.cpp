// The analytics sender's files after a crash or a tampering: the input's first line is the
// offset file, the rest the event log. Batches are read from that offset, then from the start,
// to the end of the log, as the sender does.
#include "FuzzSetup.h"
#include "services/AnalyticsUploader.h"

#include <algorithm>
#include <fstream>

namespace {

void Write(const std::filesystem::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), text.size());
}

void ReadEveryBatch(const std::filesystem::path& log, std::uint64_t offset, std::uint64_t size) {
    AnalyticsUploader::Batch batch;
    std::string error;
    while (AnalyticsUploader::ReadBatch(log, offset, size, 16, batch, error) && batch.end > offset)
        offset = batch.end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = fuzzing::Setup();
    const std::string_view text = fuzzing::Text(data, size);
    const std::size_t newline = std::min(text.find('\n'), text.size());
    const std::string_view events = text.substr(std::min(newline + 1, text.size()));
    Write(folder / "analytics.offset", text.substr(0, newline));
    Write(folder / "analytics.jsonl", events);
    std::string note;
    if (const auto offset = AnalyticsUploader::ReadOffset(folder / "analytics.offset", note))
        ReadEveryBatch(folder / "analytics.jsonl", *offset, events.size());
    ReadEveryBatch(folder / "analytics.jsonl", 0, events.size());
    return 0;
}

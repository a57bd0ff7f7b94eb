// SPDX-License-Identifier: GPL-2.0-or-later
// The message port's byte stream, arriving in pieces: every message decoded encodes to a frame
// that decodes to the same message.

#include "core/ipc/PortClient.h"
#include "core/ipc/PortMessage.h"
#include "fuzz/FuzzSupport.h"

using namespace tavro;

namespace {
bool Same(const PortMessage& a, const PortMessage& b) {
    return a.name == b.name && a.wParam == b.wParam && a.lParam == b.lParam &&
           a.hasData == b.hasData && a.dwData == b.dwData && a.data == b.data;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;  // how the bytes arrive
    FrameDecoder decoder;
    for (size_t at = 1; at < size; at += piece) {
        decoder.Feed(fuzz::Text(data + at, std::min(piece, size - at)));
        PortMessage m;
        FrameDecoder::Result r;
        while ((r = decoder.Next(&m)) == FrameDecoder::Result::kMessage) {
            DescribeMessage(m);
            FrameDecoder again;
            again.Feed(EncodeFrame(m));
            PortMessage back;
            FUZZ_CHECK(again.Next(&back) == FrameDecoder::Result::kMessage);
            FUZZ_CHECK(Same(back, m));
            FUZZ_CHECK(again.Next(&back) == FrameDecoder::Result::kNeedMore);
        }
        if (r == FrameDecoder::Result::kError) {
            FUZZ_CHECK(!decoder.Error().empty());
            FUZZ_CHECK(decoder.Next(&m) == FrameDecoder::Result::kError);  // for good
            return 0;
        }
    }
    return 0;
}

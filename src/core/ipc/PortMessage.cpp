// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/ipc/PortMessage.h"

namespace tavro {

namespace {

// Writes little-endian through uint64_t, so a negative int64_t keeps its two's-complement bytes.
template <class T>
void Put(std::string& out, T value) {
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
}

// Reads sizeof(T) bytes starting at `at`; every caller checks those bytes are present first.
template <class T>
T Get(std::string_view in, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= uint64_t(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return static_cast<T>(v);
}

constexpr size_t kFixedBody = 2 + 8 + 8 + 1;  // name length, wParam, lParam, flag
constexpr size_t kDataHeader = 8 + 4;         // dwData, data length

}  // namespace

std::string EncodeFrame(const PortMessage& message) {
    std::string body;
    // The name and data are cut to their limits here so that FrameDecoder's range checks always
    // accept what this side sends.
    const std::string name = message.name.substr(0, kMaxPortName);
    const std::string data = message.hasData ? message.data.substr(0, kMaxPortData) : "";
    Put<uint16_t>(body, static_cast<uint16_t>(name.size()));
    body += name;
    Put<int64_t>(body, message.wParam);
    Put<int64_t>(body, message.lParam);
    Put<uint8_t>(body, message.hasData ? 1 : 0);
    if (message.hasData) {
        Put<uint64_t>(body, message.dwData);
        Put<uint32_t>(body, static_cast<uint32_t>(data.size()));
        body += data;
    }
    std::string frame;
    // The length prefix counts only the body. For example, name "A" without data gives a body of 2
    // + 1 + 8 + 8 + 1 = 20 bytes and a 24-byte frame.
    Put<uint32_t>(frame, static_cast<uint32_t>(body.size()));
    return frame + body;
}

PortMessage EncodeRequest(const PortRequest& request) {
    PortMessage m;
    m.name = kRequestMessage;
    m.wParam = request.id;
    m.hasData = true;
    // The u16 cast is lossless only because RequestFits limits the kind to 64 bytes.
    Put<uint16_t>(m.data, static_cast<uint16_t>(request.kind.size()));
    m.data += request.kind;
    m.data += request.body;
    return m;
}

bool DecodeRequest(const PortMessage& message, PortRequest* out) {
    if (message.name != kRequestMessage || !message.hasData || message.data.size() < 2)
        return false;
    const size_t kindLength = Get<uint16_t>(message.data, 0);
    // For kind "ui.tree" and body "{}", the data is 11 bytes: kindLength 7 fits, and the body is
    // everything after byte 9, which may be empty.
    if (kindLength == 0 || kindLength > kMaxRequestKind || 2 + kindLength > message.data.size())
        return false;
    out->id = message.wParam;
    out->kind = message.data.substr(2, kindLength);
    out->body = message.data.substr(2 + kindLength);
    return true;
}

bool RequestFits(const PortRequest& request) {
    // The 2 counts the u16 kind length that EncodeRequest puts in front of the kind.
    return !request.kind.empty() && request.kind.size() <= kMaxRequestKind &&
           2 + request.kind.size() + request.body.size() <= kMaxPortData;
}

PortMessage EncodeReply(const PortReply& reply) {
    PortMessage m;
    m.name = kReplyMessage;
    m.wParam = reply.id;
    m.lParam = reply.status;
    m.hasData = true;
    m.data = reply.body;
    // An oversized body is replaced rather than cut, so a client never reads a truncated reply as
    // complete.
    if (m.data.size() > kMaxPortData) {
        m.lParam = kPortFailed;
        m.data = R"({"error":"the reply is larger than the message port carries"})";
    }
    return m;
}

bool DecodeReply(const PortMessage& message, PortReply* out) {
    // The id is not checked here; Request compares it with its own.
    if (message.name != kReplyMessage || !message.hasData) return false;
    out->id = message.wParam;
    out->status = message.lParam;
    out->body = message.data;
    return true;
}

FrameDecoder::Result FrameDecoder::Next(PortMessage* out) {
    // After one error the decoder keeps returning kError without looking at the buffer again.
    if (!error_.empty()) return Result::kError;
    if (buffer_.size() < 4) return Result::kNeedMore;
    const uint32_t length = Get<uint32_t>(buffer_, 0);
    // The prefix is checked before waiting for the body. A corrupt length therefore fails at once
    // instead of waiting for up to 19 + 256 + 12 + 1048576 = 1048863 bytes, the largest body
    // allowed.
    if (length < kFixedBody || length > kFixedBody + kMaxPortName + kDataHeader + kMaxPortData) {
        error_ = "frame length " + std::to_string(length) + " out of range";
        return Result::kError;
    }
    if (buffer_.size() < 4 + size_t(length)) return Result::kNeedMore;
    const std::string_view body(buffer_.data() + 4, length);
    const size_t nameLength = Get<uint16_t>(body, 0);
    // The 17 covers wParam, lParam and the flag that must follow the name.
    if (nameLength > kMaxPortName || 2 + nameLength + 17 > body.size()) {
        error_ = "bad name length";
        return Result::kError;
    }
    PortMessage message;
    message.name.assign(body.substr(2, nameLength));
    size_t at = 2 + nameLength;
    message.wParam = Get<int64_t>(body, at);
    message.lParam = Get<int64_t>(body, at + 8);
    const uint8_t flag = static_cast<uint8_t>(body[at + 16]);
    at += 17;
    if (flag > 1) {
        error_ = "bad data flag";
        return Result::kError;
    }
    message.hasData = flag == 1;
    if (message.hasData) {
        if (at + kDataHeader > body.size()) {
            error_ = "data header cut short";
            return Result::kError;
        }
        message.dwData = Get<uint64_t>(body, at);
        const uint32_t dataLength = Get<uint32_t>(body, at + 8);
        at += kDataHeader;
        // The data must end exactly at the body's end, so its declared length and the frame length
        // have to agree.
        if (dataLength > kMaxPortData || at + dataLength != body.size()) {
            error_ = "data length does not match the frame";
            return Result::kError;
        }
        message.data.assign(body.substr(at, dataLength));
        at += dataLength;
    }
    // This catches a frame without data that still has extra bytes after the flag.
    if (at != body.size()) {
        error_ = "frame longer than its content";
        return Result::kError;
    }
    // Only a complete, valid frame is removed, so any following bytes stay buffered for the next
    // call.
    buffer_.erase(0, 4 + size_t(length));
    *out = std::move(message);
    return Result::kMessage;
}

}  // namespace tavro

// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hid/HidInterface.h"

#include <cerrno>

#include "core/hid/HidPath.h"

namespace tavro {

namespace {
constexpr int kRead = 0;
constexpr int kWrite = 1;
}  // namespace

HidInterface::HidInterface() = default;

HidInterface::HidInterface(std::shared_ptr<HidBackend> backend) : backend_(std::move(backend)) {}

HidInterface::~HidInterface() {
    Close();
    FreePathList();
}

std::shared_ptr<HidBackend> HidInterface::Backend() const {
    return backend_ ? backend_ : GetHidBackend();
}

bool HidInterface::Enumerate() {
    // The cursor is reset before the backend call, and a failed enumeration empties the list, so
    // NextPath then returns nullptr at once.
    pathCursor_ = 0;
    std::vector<std::string> paths;
    if (!Backend()->Enumerate(paths)) {
        pathList_.clear();
        return false;
    }
    pathList_ = std::move(paths);
    return true;
}

const std::string* HidInterface::NextPath() {
    if (pathCursor_ >= pathList_.size()) return nullptr;
    // The pointer points into pathList_ and stays valid only until the next Enumerate or
    // FreePathList.
    return &pathList_[pathCursor_++];
}

void HidInterface::FreePathList() {
    pathList_.clear();
    pathList_.shrink_to_fit();
    pathCursor_ = 0;
}

int HidInterface::Open(const std::string& path, bool wantRead, bool wantWrite, bool overlapped,
                       bool exclusive) {
    (void)overlapped;
    (void)exclusive;
    // Closing first may block until pending transfers of the old handle have left. openDenied_ is
    // reset so it describes only this Open.
    Close();
    openDenied_ = false;
    // Paths longer than kMaxPathLength (259) are refused before the backend is asked, and
    // openDenied_ stays false.
    if (path.size() > kMaxPathLength) return 0;
    // errno is cleared so that a value left by an earlier call is not taken as a refusal of this
    // one.
    errno = 0;
    std::unique_ptr<HidHandle> handle = Backend()->Open(path, wantRead, wantWrite);
    if (!handle) {
        // The interface is there, but this user may not open it.
        openDenied_ = errno == EACCES || errno == EPERM;
        return 0;
    }

    const HidInterfaceInfo& info = handle->Info();
    // All fields and handle_ are set under one lock, so a transfer started from another thread
    // sees either no handle or a handle whose information is complete.
    std::lock_guard lock(mutex_);
    wantRead_ = wantRead;
    wantWrite_ = wantWrite;
    path_ = path;
    attributes_ = {info.vendorId, info.productId, info.version};
    collection_ = info.collection;
    caps_ = SummarizeCaps(collection_);
    for (int t = 0; t < kHidReportTypeCount; ++t) {
        const auto type = static_cast<HidReportType>(t);
        // Each buffer holds reportLength bytes, zeroed. A report type the collection lacks gets an
        // empty buffer.
        reports_[t].assign(collection_.reportLength[t], 0);
        data_[t] = BuildDataItems(collection_, type);
    }
    interfaceNumber_ = ParsePathNumber(path, "&mi_");
    collectionNumber_ = ParsePathNumber(path, "&col");
    handle_ = std::move(handle);
    lastError_ = kHidIoTimeout;
    return 1;
}

void HidInterface::Close() {
    std::shared_ptr<HidHandle> handle;
    {
        std::unique_lock lock(mutex_);
        // Moving the handle out makes new BeginTransfer calls return nullptr. Abort wakes pending
        // transfers, and the wait releases the mutex until EndTransfer has brought both counts to
        // zero.
        handle = std::move(handle_);
        handle_.reset();
        if (handle && (pending_[kRead] || pending_[kWrite])) {
            handle->Abort();
            idle_.wait(lock, [&] { return !pending_[kRead] && !pending_[kWrite]; });
        }
        ClearInfo();
    }
    // The last reference: the node's descriptor is closed here, after every transfer left.
    handle.reset();
}

void HidInterface::ClearInfo() {
    wantRead_ = wantWrite_ = false;
    path_.clear();
    attributes_ = {};
    caps_ = {};
    collection_ = {};
    for (int t = 0; t < kHidReportTypeCount; ++t) {
        reports_[t].clear();
        data_[t].clear();
    }
    interfaceNumber_ = collectionNumber_ = 0;
}

bool HidInterface::IsOpen() const {
    std::lock_guard lock(mutex_);
    return handle_ != nullptr;
}

bool HidInterface::ReadPending() const {
    std::lock_guard lock(mutex_);
    return pending_[kRead] != 0;
}

bool HidInterface::WritePending() const {
    std::lock_guard lock(mutex_);
    return pending_[kWrite] != 0;
}

std::shared_ptr<HidHandle> HidInterface::BeginTransfer(int direction) {
    std::lock_guard lock(mutex_);
    if (!handle_) return nullptr;
    // The count goes up under the same lock that checks handle_, so Close either waits for this
    // transfer or the transfer never starts.
    ++pending_[direction];
    return handle_;
}

void HidInterface::EndTransfer(int direction, int result) {
    std::lock_guard lock(mutex_);
    --pending_[direction];
    // Only non-positive results update lastError_; a successful transfer leaves the last error as
    // it was.
    if (result <= 0) lastError_ = result;
    idle_.notify_all();
}

template <typename Io>
int HidInterface::Transfer(int direction, uint32_t* transferred, Io io) {
    // *transferred is zeroed first, so it reads 0 on every failure path. For example, a 9-byte
    // read sets it to 9 and returns 1.
    if (transferred) *transferred = 0;
    std::shared_ptr<HidHandle> handle = BeginTransfer(direction);
    if (!handle) return 0;
    const int result = io(*handle);
    handle.reset();  // Close may be waiting to release the last reference
    if (result > 0 && transferred) *transferred = static_cast<uint32_t>(result);
    EndTransfer(direction, result);
    return result > 0 ? 1 : 0;
}

int HidInterface::Read(uint8_t* buffer, size_t length, uint32_t* transferred, int timeoutMs) {
    return Transfer(kRead, transferred,
                    [&](HidHandle& h) { return h.Read(buffer, length, timeoutMs); });
}

int HidInterface::Write(const uint8_t* buffer, size_t length, uint32_t* transferred,
                        int timeoutMs) {
    return Transfer(kWrite, transferred,
                    [&](HidHandle& h) { return h.Write(buffer, length, timeoutMs); });
}

bool HidInterface::UnpackInputReport(const uint8_t* report, size_t length) {
    // The input items are decoded with collection_'s layout; both are empty while the interface is
    // closed.
    return UnpackReport(report, length, HidReportType::Input, data_[0], collection_);
}

}  // namespace tavro

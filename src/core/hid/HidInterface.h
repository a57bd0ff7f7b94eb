// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/hid/HidBackend.h"
#include "core/hid/HidReport.h"

namespace tavro {

struct HidAttributes {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
};

// One HID interface (one top-level collection of a device), open or closed, and the list of
// interface paths found by the last enumeration. The program's only access to HID devices.
//
// One thread may read while another writes; transfers of the same direction are serialised by
// the callers. Close (and a new Open) may be called from any thread: it ends a pending transfer
// at once and returns when the transfer has left.
class HidInterface {
  public:
    HidInterface();  // uses the process-wide backend (GetHidBackend) at each call
    explicit HidInterface(std::shared_ptr<HidBackend> backend);
    ~HidInterface();
    HidInterface(const HidInterface&) = delete;
    HidInterface& operator=(const HidInterface&) = delete;

    // Enumeration.
    bool Enumerate();
    // The path at the cursor, then advances; nullptr after the last.
    const std::string* NextPath();
    void FreePathList();
    const std::vector<std::string>& PathList() const { return pathList_; }

    // Opens a path (closing what was open): 1 opened, 0 failed. With neither read nor write
    // access the interface is only checked for presence, and its information filled in.
    // `overlapped` and `exclusive` are kept for the callers' sake: transfers always have a
    // time-out here, and nodes are always shared.
    int Open(const std::string& path, bool wantRead, bool wantWrite, bool overlapped = true,
             bool exclusive = false);
    void Close();
    bool IsOpen() const;
    // The last Open failed because the user may not open the interface (EACCES, EPERM).
    bool OpenDenied() const { return openDenied_.load(); }

    // One report with a time-out in ms (-1 = infinite). 1 when a report was read or written
    // (its length in *transferred), 0 otherwise.
    int Read(uint8_t* buffer, size_t length, uint32_t* transferred, int timeoutMs);
    int Write(const uint8_t* buffer, size_t length, uint32_t* transferred, int timeoutMs);
    // The handle code of the last failed transfer (kHidIoTimeout, kHidIoFailed, kHidIoAborted).
    int LastError() const { return lastError_.load(); }

    bool ReadPending() const;
    bool WritePending() const;

    // Information about the open interface (empty when closed).
    const std::string& Path() const { return path_; }
    const HidAttributes& Attributes() const { return attributes_; }
    const HidCaps& Caps() const { return caps_; }
    const HidCollectionInfo& Collection() const { return collection_; }
    uint32_t InterfaceNumber() const { return interfaceNumber_; }    // after "&mi_", else 0
    uint32_t CollectionNumber() const { return collectionNumber_; }  // after "&col", else 0
    bool WantRead() const { return wantRead_; }
    bool WantWrite() const { return wantWrite_; }

    // Report buffers of the open interface, each of its report type's byte length.
    std::vector<uint8_t>& InputReport() { return reports_[0]; }
    std::vector<uint8_t>& OutputReport() { return reports_[1]; }
    std::vector<uint8_t>& FeatureReport() { return reports_[2]; }
    // Data items of each report type (one per button capability, one per value usage).
    std::vector<HidDataItem>& InputData() { return data_[0]; }
    std::vector<HidDataItem>& OutputData() { return data_[1]; }
    std::vector<HidDataItem>& FeatureData() { return data_[2]; }

    // Unpacks an input report into InputData() (see UnpackReport).
    bool UnpackInputReport(const uint8_t* report, size_t length);

    static inline constexpr size_t kMaxPathLength = 259;

  private:
    std::shared_ptr<HidBackend> Backend() const;
    std::shared_ptr<HidHandle> BeginTransfer(int direction);
    template <typename Io>
    int Transfer(int direction, uint32_t* transferred, Io io);
    void EndTransfer(int direction, int result);
    void ClearInfo();

    std::shared_ptr<HidBackend> backend_;
    std::vector<std::string> pathList_;
    size_t pathCursor_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::shared_ptr<HidHandle> handle_;
    int pending_[2] = {0, 0};  // reads, writes in progress
    std::atomic<int> lastError_{kHidIoTimeout};
    std::atomic<bool> openDenied_{false};

    bool wantRead_ = false;
    bool wantWrite_ = false;
    std::string path_;
    HidAttributes attributes_;
    HidCaps caps_;
    HidCollectionInfo collection_;
    std::vector<uint8_t> reports_[kHidReportTypeCount];
    std::vector<HidDataItem> data_[kHidReportTypeCount];
    uint32_t interfaceNumber_ = 0;
    uint32_t collectionNumber_ = 0;
};

}  // namespace tavro

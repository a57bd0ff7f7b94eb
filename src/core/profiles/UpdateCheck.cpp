// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/profiles/UpdateCheck.h"

#include <ctime>

#include "core/profiles/JsonFile.h"

namespace tavro {

namespace {

// A date of digits and dashes, as this file holds them; anything else is not shown.
bool IsDateText(const std::string& text) {
    // Ten characters is the longest date the file writes, as in 2026-12-31; an empty or longer
    // value is refused without looking at its characters.
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text)
        if (c != '-' && (c < '0' || c > '9')) return false;
    return true;
}

}  // namespace

std::string LastUpdateCheck(const std::string& path, const std::string& today) {
    Json::Value root;
    const JsonReadStatus status = JsonFile::Read(path, root);
    // A file that parses but is not a JSON object is treated like unreadable text: it is moved
    // aside before anything is written. When moving it fails, today is returned and the file is
    // left as it is.
    if (status == JsonReadStatus::Invalid || (status == JsonReadStatus::Ok && !root.isObject())) {
        if (!JsonFile::KeepAside(path)) return today;
        root = Json::Value();
    }
    const std::string stored = JsonString(JsonMember(root, "updatelasttime"), "value");
    if (IsDateText(stored)) return stored;
    // The root is still null after a missing or kept-aside file. Other members of an existing
    // object, and of its entry, are kept when the date is stored.
    if (!root.isObject()) root = Json::Value(Json::objectValue);
    Json::Value& entry = root["updatelasttime"];
    if (!entry.isObject()) entry = Json::Value(Json::objectValue);
    entry["value"] = today;
    JsonFile::Write(path, root);
    return today;
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0. The parts are not zero-padded.
    return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday);
}

}  // namespace tavro

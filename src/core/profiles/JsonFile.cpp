// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/profiles/JsonFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>

#include "core/platform/Diagnostics.h"
#include "core/platform/Files.h"
#include "core/platform/Text.h"

namespace tavro {

namespace {
// Function-local statics are built on first use, so they exist however early the first call comes;
// the mutex guards only storing and copying the handler, never calling it.
std::mutex& HandlerMutex() {
    static std::mutex m;
    return m;
}
JsonFile::KeptAsideHandler& Handler() {
    static JsonFile::KeptAsideHandler handler;
    return handler;
}

// lstat does not follow links, so a dangling symbolic link counts as taken; any error other than
// ENOENT, a permission error say, also counts as taken, so that name is skipped rather than
// renamed over.
bool PathTaken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}
}  // namespace

std::string JsonFile::ReadJsonText(const std::string& path) {
    std::string text;
    // Cleared so the errno logged below belongs to this read; an empty file and an unreadable one
    // both return the empty string.
    errno = 0;
    if (!ReadFileBytes(path, text)) {
        DebugLogf("readjsonFile 错误吗：：%d %s", errno, path.c_str());
        return {};
    }
    return text;
}

bool JsonFile::Parse(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    // Comments are collected so that ToText, with commentStyle "All", writes them back and a
    // hand-edited document keeps them; root is only assigned after a successful parse.
    builder["collectComments"] = true;
    builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    Json::Value parsed;
    // The reader reports most errors by its result, but throws when the nesting passes its
    // stack limit: a document of a thousand open brackets is as unreadable as any other.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) return false;
    } catch (const std::exception& e) {
        DebugLogf("JSON refused: %s", e.what());
        return false;
    }
    root = std::move(parsed);
    return true;
}

JsonReadStatus JsonFile::Read(const std::string& path, Json::Value& root, std::string* error) {
    root = Json::Value();
    std::string text, why;
    if (!ReadFileBytes(path, text, &why)) {
        // Only "no such file" and "a path component is not a folder" count as missing; every other
        // failure is Invalid, so ReadForRewrite keeps that path aside instead of writing over it.
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        DebugLogf("readjsonFile 错误吗：：%d %s", errno, path.c_str());
        if (error) *error = why;
        return missing ? JsonReadStatus::Missing : JsonReadStatus::Invalid;
    }
    // Blank text is treated like no file, so ReadForRewrite writes over it without keeping it
    // aside.
    if (IsBlank(text)) {
        if (error) *error = "is empty";
        return JsonReadStatus::Missing;
    }
    if (!Parse(text, root)) {
        DebugLogf("not a JSON document: %s", path.c_str());
        if (error) *error = "is not a JSON document";
        root = Json::Value();
        return JsonReadStatus::Invalid;
    }
    return JsonReadStatus::Ok;
}

Json::Value JsonFile::ReadJsonFile(const std::string& path) {
    Json::Value root;
    // The status is dropped: missing, empty and unparsable files all give the null root that Read
    // left.
    Read(path, root);
    return root;
}

std::string JsonFile::ToText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    builder["commentStyle"] = "All";
    return Json::writeString(builder, value) + "\n";
}

bool JsonFile::Write(const std::string& path, const Json::Value& value) {
    if (WriteFileAtomic(path, ToText(value))) return true;
    DebugLogf("cannot write the JSON document %s", path.c_str());
    return false;
}

bool JsonFile::KeepAside(const std::string& path) {
    // Free names are tried in order: with "x.bad" and "x.bad1" taken, "x.bad2" is used. Only the
    // first free name gets a rename; a failed rename ends the loop, and so do a thousand taken
    // names.
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = path + ".bad" + (n ? std::to_string(n) : std::string());
        if (PathTaken(aside)) continue;
        if (RenameFile(path, aside)) {
            DebugLogf("unreadable document kept as %s", aside.c_str());
            // The handler is copied under the lock and called after releasing it, so a handler
            // that calls SetKeptAsideHandler does not deadlock on the non-recursive mutex.
            KeptAsideHandler handler;
            {
                std::lock_guard lock(HandlerMutex());
                handler = Handler();
            }
            if (handler) handler(path, aside);
            return true;
        }
        break;
    }
    DebugLogf("cannot keep the unreadable document %s aside; left unchanged", path.c_str());
    return false;
}

bool JsonFile::ReadForRewrite(const std::string& path, Json::Value& root,
                              const std::function<bool(const Json::Value&)>& wellFormed) {
    JsonReadStatus status = Read(path, root);
    // wellFormed is only asked about a document that parsed; a refusal turns it into Invalid,
    // treated like unparsable text.
    if (status == JsonReadStatus::Ok && wellFormed && !wellFormed(root))
        status = JsonReadStatus::Invalid;
    if (status == JsonReadStatus::Ok) return true;
    root = Json::Value();
    // A missing or empty file needs no keeping aside; either way the caller gets true with a null
    // root to build on.
    if (status == JsonReadStatus::Missing || KeepAside(path)) return true;
    ReportWriteFailure(path,
                       "it is damaged and cannot be moved aside, so nothing is written over it");
    return false;
}

void JsonFile::SetKeptAsideHandler(KeptAsideHandler handler) {
    std::lock_guard lock(HandlerMutex());
    Handler() = std::move(handler);
}

int JsonFile::WriteJsonFile(const std::string& path, const Json::Value& value) {
    Write(path, value);
    return 0;
}

const Json::Value& JsonMember(const Json::Value& object, const char* key) {
    // Only objects are searched; for anything else, and for a missing key, the shared null value
    // is returned, a reference that stays valid for the whole run.
    if (!object.isObject()) return Json::Value::nullSingleton();
    const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : Json::Value::nullSingleton();
}

const Json::Value& JsonAt(const Json::Value& array, int index) {
    // Out of range reads the null value rather than growing the array: index 3 of a three-element
    // array gives null.
    if (!array.isArray() || index < 0 || static_cast<Json::ArrayIndex>(index) >= array.size())
        return Json::Value::nullSingleton();
    return array[static_cast<Json::ArrayIndex>(index)];
}

int64_t JsonInt(const Json::Value& value) {
    switch (value.type()) {
        case Json::intValue:
            return value.asInt64();
        case Json::uintValue:
            return static_cast<int64_t>(value.asUInt64());
        // Reals truncate toward zero and saturate: 3.9 gives 3, -2.7 gives -2, 1e30 gives the
        // largest int64_t.
        case Json::realValue: {
            const double d = value.asDouble();
            if (d >= static_cast<double>(std::numeric_limits<int64_t>::max()))
                return std::numeric_limits<int64_t>::max();
            if (d <= static_cast<double>(std::numeric_limits<int64_t>::min()))
                return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(d);
        }
        case Json::booleanValue:
            return value.asBool() ? 1 : 0;
        // Strings, null, arrays and objects read as 0, so "12" in a hand-edited file reads as 0.
        default:
            return 0;
    }
}

bool JsonBool(const Json::Value& value) {
    if (value.isBool()) return value.asBool();
    // Any non-zero number is true: 0.5 reads as true, while a string such as "true" reads as
    // false.
    if (value.isNumeric()) return value.asDouble() != 0.0;
    return false;
}

std::string JsonString(const Json::Value& value) {
    return value.isString() ? value.asString() : std::string();
}

Json::Value& ObjectMember(Json::Value& value, const char* key) {
    // Replacing discards the old value: a member holding 5 becomes {} before the key is added;
    // jsoncpp's operator[] then adds the key as null when it is missing.
    if (!value.isObject()) value = Json::Value(Json::objectValue);
    return value[key];
}

Json::Value& ArrayElement(Json::Value& value, int index) {
    if (!value.isArray()) value = Json::Value(Json::arrayValue);
    // A negative index writes element 0; jsoncpp grows the array with null elements up to the
    // index, so index 4 of an empty array makes five elements.
    return value[static_cast<Json::ArrayIndex>(index < 0 ? 0 : index)];
}

}  // namespace tavro

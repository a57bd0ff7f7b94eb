// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tavro {

// How a JSON file read went. Callers that must not overwrite a damaged file (profile documents)
// tell a missing file from one that exists but cannot be parsed.
enum class JsonReadStatus {
    Ok,       // parsed
    Missing,  // no file, or an empty one
    Invalid,  // something is there that cannot be read as JSON: text that is not JSON (or nested
              // too deep), a folder, a FIFO, a file that cannot be read
};

// The JSON file functions every document of the program goes through: jsoncpp's reader with
// comments, and its styled output (three-space indentation, members in sorted order, UTF-8
// text) written atomically.
class JsonFile {
  public:
    // The whole file as bytes, or the empty string when it cannot be read.
    static std::string ReadJsonText(const std::string& path);
    // The parsed root, or a null value when the file is missing, empty or not JSON.
    static Json::Value ReadJsonFile(const std::string& path);
    // Writes the value as the whole file (temporary file, then rename). Always returns 0, as the
    // program's callers expect; a failure is reported through the diagnostics sink.
    static int WriteJsonFile(const std::string& path, const Json::Value& value);

    // The same with the outcome for callers that report it; `error` says why a file that is
    // not Ok could not be read.
    static JsonReadStatus Read(const std::string& path, Json::Value& root,
                               std::string* error = nullptr);
    static bool Write(const std::string& path, const Json::Value& value);

    // Moves a file that exists but cannot be read as the document it should be to a free name
    // beside it (path + ".bad", ".bad1", ...), so that the user's data can be recovered before a
    // new document takes its place. False when it could not be moved. Every move is told to the
    // handler below.
    static bool KeepAside(const std::string& path);
    // Reads a document that is about to be written back or replaced. One that is there but
    // damaged (not JSON, or of a shape `wellFormed` refuses) is kept aside first and reads as
    // null, so that the write loses nothing. False when it could not be kept aside: then
    // nothing may be written over it.
    static bool ReadForRewrite(const std::string& path, Json::Value& root,
                               const std::function<bool(const Json::Value&)>& wellFormed = {});

    // The programs tell their user about every damaged document kept aside: the document's
    // path and where it is now. Called on the thread that kept it aside; empty: nobody.
    using KeptAsideHandler = std::function<void(const std::string& path, const std::string& aside)>;
    static void SetKeptAsideHandler(KeptAsideHandler handler);

    // False for text that is not JSON, and for JSON nested deeper than the reader's limit.
    static bool Parse(const std::string& text, Json::Value& root);
    static std::string ToText(const Json::Value& value);  // styled text and a final line end
};

// Type-tolerant access to documents that may have been edited by hand. jsoncpp throws when a
// value of the wrong type is indexed or converted, so every read of a document goes through
// these: a missing member or a member of the wrong type reads as null, 0, false or "".
const Json::Value& JsonMember(const Json::Value& object, const char* key);
const Json::Value& JsonAt(const Json::Value& array, int index);
int64_t JsonInt(const Json::Value& value);  // integers, reals (truncated) and booleans
bool JsonBool(const Json::Value& value);    // booleans and numbers (non-zero)
std::string JsonString(const Json::Value& value);
inline int64_t JsonInt(const Json::Value& object, const char* key) {
    return JsonInt(JsonMember(object, key));
}
inline bool JsonBool(const Json::Value& object, const char* key) {
    return JsonBool(JsonMember(object, key));
}
inline std::string JsonString(const Json::Value& object, const char* key) {
    return JsonString(JsonMember(object, key));
}

// Writable access: a value of another type is replaced by an empty object or array first.
Json::Value& ObjectMember(Json::Value& value, const char* key);
Json::Value& ArrayElement(Json::Value& value, int index);

}  // namespace tavro

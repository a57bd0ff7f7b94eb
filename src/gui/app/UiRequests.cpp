// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/UiRequests.h"

#include <json/json.h>

#include "core/profiles/JsonFile.h"
#include "gui/app/MessagePort.h"
#include "gui/ui/UiTree.h"

namespace tavro {

// Registers a handler on the port for the UI tree request kind. Each request is answered once
// through `reply`, either with the bad-request code or with the OK code and a compact JSON object.
void RegisterUiRequests(MessagePort& port) {
    port.SetRequestHandler(kUiTreeRequest, [](const std::string& body,
                                              const MessagePort::Reply& reply) {
        Json::Value request(Json::objectValue);
        // An empty body leaves `request` as an empty object and asks for every window. Otherwise
        // the body must parse as a JSON object whose "window" member is absent, null or a string.
        // A number there, an array body or unparsable text gets the bad-request reply.
        const bool readable =
            body.empty() ||
            (JsonFile::Parse(body, request) && request.isObject() &&
             (JsonMember(request, "window").isNull() || JsonMember(request, "window").isString()));
        if (!readable)
            return reply(kPortBadRequest, R"({"error":"the body is {\"window\": NAME} or empty"})");
        Json::Value out(Json::objectValue);
        out["windows"] = DescribeWindows(QString::fromStdString(JsonString(request, "window")));
        Json::StreamWriterBuilder writer;
        // An empty indentation string makes the JSON writer put the whole reply on one line.
        writer["indentation"] = "";
        reply(kPortOk, Json::writeString(writer, out));
    });
}

}  // namespace tavro

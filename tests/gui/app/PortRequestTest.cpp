// SPDX-License-Identifier: GPL-2.0-or-later
// Requests on the message port: each gets one reply on its own connection, now or later; the
// user interface answers the description of what it shows.

#include <json/json.h>

#include <QTimer>
#include <functional>
#include <thread>

#include "core/profiles/JsonFile.h"
#include "gui/app/AppTestSupport.h"
#include "gui/app/UiRequests.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Searches a control described as JSON depth-first, checking the node itself before its "children"
// in order, and returns the first node whose "name" matches, or null if none does; a node without
// "children" adds no nodes to the search.
const Json::Value* FindNamed(const Json::Value& control, const std::string& name) {
    if (control["name"].asString() == name) return &control;
    for (const Json::Value& child : control["children"])
        if (const Json::Value* found = FindNamed(child, name)) return found;
    return nullptr;
}

}  // namespace

// RegisterUiRequests adds the "ui.tree" kind to the port, and the test then adds its own
// "echo.later" kind.
TEST_F(Shell, PortRequestsAreAnsweredOnTheirOwnConnection) {
    RegisterUiRequests(port);
    // A handler that answers after it returned, as one that waits for a device does.
    port.SetRequestHandler(
        "echo.later", [](const std::string& body, const MessagePort::Reply& reply) {
            // The reply is captured by value and called from a timer 50 ms after the handler has
            // returned, so the port has to keep the reply usable after the handler ends; "x" comes
            // back as "x!".
            QTimer::singleShot(50, [reply, body] { reply(kPortOk, body + "!"); });
        });

    // Each row is one request and the status expected for it. An unknown window is not an error,
    // while a non-object body or a non-string window is a bad request.
    const struct {
        const char* kind;
        const char* body;
        int64_t status;
    } asked[] = {{"ui.tree", R"({"window":"mainwnd"})", kPortOk},
                 {"ui.tree", R"({"window":"NoSuchWnd"})", kPortOk},
                 {"ui.tree", "[1]", kPortBadRequest},
                 {"ui.tree", R"({"window":3})", kPortBadRequest},
                 {"no.such.kind", "", kPortUnknownKind},
                 {"echo.later", "x", kPortOk}};
    constexpr size_t n = std::size(asked);
    int results[n] = {};
    PortReply replies[n];
    PortReply unreadable;
    int unreadableResult = 0;
    std::atomic<bool> done{false};
    // The requests block for up to 5000 ms each, so they run on their own thread while the main
    // thread, which serves the port, waits in Until.
    std::thread client([&] {
        MessagePortClient c;
        ASSERT_TRUE(c.Connect());
        for (size_t i = 0; i < n; ++i)
            results[i] = c.Request(asked[i].kind, asked[i].body, &replies[i], 5000);
        // A request without a readable kind still gets its answer.
        PortMessage bad = EncodeRequest({77, "k", ""});
        bad.data = std::string("\0\0", 2);
        ASSERT_TRUE(c.Send(bad));
        PortMessage m;
        unreadableResult = c.Receive(&m, 5000);
        DecodeReply(m, &unreadable);
        done = true;
    });
    // The result is kept and the assertion waits until after join, because a std::thread that is
    // still joinable when destroyed ends the process.
    const bool finished = Until([&] { return done.load(); });
    client.join();
    ASSERT_TRUE(finished);

    // A result of 1 means exactly one reply arrived for the request; the kind and body name the
    // failing row.
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(results[i], 1) << asked[i].kind << " " << asked[i].body;
        EXPECT_EQ(replies[i].status, asked[i].status) << asked[i].kind << " " << asked[i].body;
    }
    EXPECT_EQ(replies[5].body, "x!");
    EXPECT_EQ(unreadableResult, 1);
    EXPECT_EQ(unreadable.id, 77);
    EXPECT_EQ(unreadable.status, kPortBadRequest);

    // The reply names the window "MainWnd" although the request asked for "mainwnd".
    Json::Value tree, none;
    ASSERT_TRUE(JsonFile::Parse(replies[0].body, tree));
    ASSERT_EQ(tree["windows"].size(), 1u);
    const Json::Value& w = tree["windows"][0];
    EXPECT_EQ(w["window"].asString(), "MainWnd");
    const Json::Value* close = FindNamed(w["controls"][0], "closebtn");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE((*close)["visible"].asBool());
    EXPECT_EQ((*close)["class"].asString(), "Button");
    // The tooltip in the description has to match the live control's tooltip, and it must not be
    // empty.
    EXPECT_EQ((*close)["tooltip"].asString(), Find("closebtn")->GetToolTip().toStdString());
    EXPECT_FALSE((*close)["tooltip"].asString().empty());
    ASSERT_TRUE(JsonFile::Parse(replies[1].body, none));
    EXPECT_TRUE(none["windows"].empty());
}

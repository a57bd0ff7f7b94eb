// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/devices/FireKeys.h"

#include <json/json.h>

#include "core/macros/MacroBlocks.h"
#include "core/macros/MacroEvent.h"
#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

namespace {

// Keeps each fire-key gun as a JSON file in the user folder, with a default copy in another
// folder, and stores every bullet as a run of kEventsPerBullet macro events in its "Events" array.
// PutBullet writes a bullet's events and ReadBullet reads back its X and Y moves, so the two must
// agree on the offsets. The int-returning methods give 1 when they changed a file and 0 otherwise,
// and EnsureGuns adds these up over all guns. A damaged user file is put back from the default
// through ResetGun.
bool ValidGun(int gun) {
    return gun >= 0 && gun < FireKeyFiles::kGuns;
}

// Check handed to ReadForRewrite: an object whose Events member is absent, null or an array.
bool IsGunDocument(const Json::Value& root) {
    const Json::Value& events = JsonMember(root, "Events");
    return root.isObject() && (events.isNull() || events.isArray());
}

// Fire-key files keep their delays as numbers.
Json::Value Event(const char* action, int button, int delay, int type) {
    // Button holds the mouse button for clicks and the distance for moves; Action gives the click
    // edge or the move direction.
    MacroEvent e;
    e.Action = action;
    e.Type = type;
    e.Button = button;
    e.Delay = delay;
    return e.ToJson();
}

// The six events of a bullet: a left click, the move with its delay, and the move's end.
void PutBullet(Json::Value& events, int first, const Bullet& b) {
    // Direction is kept in Action: `left` makes the X move "down" and `up` makes the Y move
    // "down", which ReadBullet reads back through IsDown.
    const char* x = b.left ? "down" : "up";
    const char* y = b.up ? "down" : "up";
    // The click has a delay of 10 and the X move 5, the Y move carries the bullet's delay, and the
    // two closing moves repeat each direction with distance 0.
    events[first] = Event("down", 1, 10, macro_type::kMouseButton);
    events[first + 1] = Event("up", 1, 0, macro_type::kMouseButton);
    events[first + 2] = Event(x, b.x, 5, macro_type::kMoveX);
    events[first + 3] = Event(y, b.y, b.delay, macro_type::kMoveY);
    events[first + 4] = Event(x, 0, 0, macro_type::kMoveX);
    events[first + 5] = Event(y, 0, 0, macro_type::kMoveY);
}

}  // namespace

FireKeyFiles::FireKeyFiles(std::string userDir, std::string defaultDir)
    : userDir_(std::move(userDir)), defaultDir_(std::move(defaultDir)) {}

std::string FireKeyFiles::GunPath(int gun) const {
    return ValidGun(gun) ? JoinPath(userDir_, FireKeyFileName(gun)) : std::string();
}

std::string FireKeyFiles::DefaultGunPath(int gun) const {
    return ValidGun(gun) ? JoinPath(defaultDir_, FireKeyFileName(gun)) : std::string();
}

int FireKeyFiles::EnsureGuns() {
    int reset = 0;
    for (int g = 0; g < kGuns; ++g) {
        // A damaged gun is kept aside before its default takes its place.
        Json::Value doc;
        // Only a file that was read for rewrite and came back null is reset.
        if (JsonFile::ReadForRewrite(GunPath(g), doc, IsGunDocument) && doc.isNull())
            reset += ResetGun(g);
    }
    return reset;
}

bool FireKeyFiles::ReadBullet(int gun, int bullet, Bullet& out) const {
    if (!ValidGun(gun) || bullet < 0 || bullet >= kBullets) return false;
    const std::vector<MacroEvent> events = EventsOf(JsonFile::ReadJsonFile(GunPath(gun)));
    // The whole bullet must be present; bullet 3 starts at 3 * kEventsPerBullet and needs that
    // many more events.
    const size_t first = size_t(bullet) * kEventsPerBullet;
    if (events.size() < first + kEventsPerBullet) return false;
    // Offsets 2 and 3 are where PutBullet puts the X and Y moves.
    const MacroEvent& x = events[first + 2];
    const MacroEvent& y = events[first + 3];
    // A distance the block cannot carry reads as no move.
    auto distance = [](int v) { return v >= 0 && v <= kMaxDistance ? v : 0; };
    out.left = x.IsDown();
    out.x = distance(x.Button);
    out.up = y.IsDown();
    out.y = distance(y.Button);
    // Taken from the Y move, which is where PutBullet stores the bullet's delay.
    out.delay = y.DelayMs();
    return true;
}

int FireKeyFiles::WriteBullet(int gun, int bullet, const Bullet& value) {
    if (!ValidGun(gun) || bullet < 0 || bullet >= kBullets) return 0;
    // Out-of-range values are refused rather than clamped, leaving the file as it was.
    if (value.x < 0 || value.x > kMaxDistance || value.y < 0 || value.y > kMaxDistance ||
        value.delay < 0 || value.delay > kMaxDelay)
        return 0;
    Json::Value doc;
    if (!JsonFile::ReadForRewrite(GunPath(gun), doc, IsGunDocument)) return 0;
    // A non-object document, or an Events that is not an array, is replaced, which drops whatever
    // it held.
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);
    Json::Value& events = ObjectMember(doc, "Events");
    if (!events.isArray()) events = Json::Value(Json::arrayValue);
    // Bullets missing before this one become still ones: null events in between would reach
    // the mouse as clicks of no button.
    for (int b = int(events.size()) / kEventsPerBullet; b < bullet; ++b)
        PutBullet(events, b * kEventsPerBullet, Bullet{});
    // jsoncpp grows the array when indexing past its end; a bullet below the count is overwritten
    // in place.
    PutBullet(events, bullet * kEventsPerBullet, value);
    return JsonFile::Write(GunPath(gun), doc) ? 1 : 0;
}

int FireKeyFiles::BulletCount(int gun) const {
    if (!ValidGun(gun)) return 0;
    // A trailing partial bullet is not counted.
    return int(EventsOf(JsonFile::ReadJsonFile(GunPath(gun))).size() / kEventsPerBullet);
}

int FireKeyFiles::ResetGun(int gun) {
    if (!ValidGun(gun)) return 0;
    Json::Value doc;
    // The default is parsed first, so an unreadable default never replaces the user's gun.
    if (JsonFile::Read(DefaultGunPath(gun), doc) != JsonReadStatus::Ok) return 0;
    return CopyFileAtomic(DefaultGunPath(gun), GunPath(gun)) ? 1 : 0;
}

int FireKeyFiles::ImportGun(int gun, const std::string& path) {
    if (!ValidGun(gun) || path.empty()) return 0;
    // Anything but a fire-key document would leave the gun without bullets.
    Json::Value doc;
    if (JsonFile::Read(path, doc) != JsonReadStatus::Ok || !JsonMember(doc, "Events").isArray())
        return 0;
    // The file itself is copied, not the parsed document, so its contents are kept as they are.
    return CopyFileAtomic(path, GunPath(gun)) ? 1 : 0;
}

int FireKeyFiles::ExportGun(int gun, const std::string& path) const {
    // With no user file there is nothing to export, so 0.
    if (!ValidGun(gun) || path.empty() || !FileExists(GunPath(gun))) return 0;
    return CopyFileAtomic(GunPath(gun), path) ? 1 : 0;
}

}  // namespace tavro

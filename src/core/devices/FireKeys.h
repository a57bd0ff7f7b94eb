// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

// The mouse's fire keys: four guns, each a file "ShootData_<g>.Shoot" in the mouse's data folder
// whose "Events" hold its bullets, six events per bullet (a left click, then a move and the
// bullet's delay). The defaults of the same names lie in the default data folder. The files are
// the only store: every read goes to the file and every change rewrites it.

namespace tavro {

// One bullet as the fire-key editor shows it.
struct Bullet {
    bool left = false;  // the x move goes left ("down"), else right
    int x = 0;          // x distance, 0-255
    bool up = false;    // the y move goes up ("down"), else down
    int y = 0;          // y distance, 0-255
    int delay = 0;      // ms after the bullet, 0-65535
    bool operator==(const Bullet&) const = default;
};

class FireKeyFiles {
  public:
    static constexpr int kGuns = 4;
    static constexpr int kBullets = 30;
    static constexpr int kEventsPerBullet = 6;
    static constexpr int kMaxDistance = 255;  // the block carries a distance in one byte
    static constexpr int kMaxDelay = 65535;

    FireKeyFiles(std::string userDir, std::string defaultDir);

    std::string GunPath(int gun) const;         // empty for a gun outside 0-3
    std::string DefaultGunPath(int gun) const;  // empty for a gun outside 0-3

    // Every gun whose file is missing or cannot be read as a fire-key document gets its default
    // (what the editor does when it is set up); a damaged file is kept aside first, and stays
    // when it cannot be. Returns the number of guns reset.
    int EnsureGuns();
    // Reads bullet `bullet` of a gun. False for a gun or bullet outside the editor's ranges or a
    // file without the bullet's events; a distance outside 0-255 reads as 0.
    bool ReadBullet(int gun, int bullet, Bullet& out) const;
    // Writes the six events of a bullet into the gun's file; a file shorter than the bullet gets
    // still bullets (no move, no delay) in between; a damaged file is kept aside first. 1
    // written, 0 for a gun, bullet or value out of range or a file that could not be written.
    int WriteBullet(int gun, int bullet, const Bullet& value);
    // The number of bullets the gun's file holds (events / 6).
    int BulletCount(int gun) const;
    // The gun's file becomes a copy of its default. 1 done, 0 when the default cannot be read
    // or the file not written.
    int ResetGun(int gun);
    // The gun's file becomes a copy of `path`, which must be a JSON document with "Events".
    // 1 done, 0 otherwise (the gun's file is left as it was).
    int ImportGun(int gun, const std::string& path);
    // Copies the gun's file to `path`. 1 done, 0 when it cannot be read or written.
    int ExportGun(int gun, const std::string& path) const;

  private:
    std::string userDir_;
    std::string defaultDir_;
};

}  // namespace tavro

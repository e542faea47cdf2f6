// What an entry of the path list offers beyond its clicks: the right
// button's menu, and its item count on the status line when a move has
// listed it and it has not changed since.
#include "form/methods.h"
#include "host/core/base/translate.h"

namespace trovix::form {

namespace {

// A move remembers this many directories.
constexpr std::size_t kListedKept = 32;

std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::vector<engine::MenuEntry> Methods::pathMenu(long row, const std::string& entry) {
    return {
        {"Open", [this, row] { form_.openItem(pathsList, row); }},
        {"Open in file manager", [this, entry] { host_.execute("xdg-open", {entry}); }},
        {"Copy DOS path", [this, entry] { form_.copyText(entry); }},
        {"Copy host path",
         [this, entry] {
             if (auto hostPath = host_.toHost(entry))
                 form_.copyText(*hostPath + (hostPath->back() == '/' ? "" : "/"));
         }},
        {},
        // In Verzeichnis, whichever entry the menu is for.
        {_("New folder…"), [this] { newFolder(); }, true, "Ctrl+Shift+N"},
    };
}

// NOTE: `before` is taken before the listing, so a directory that changed
// while it was read never matches its stamp again.
void Methods::remember(const std::string& entry, const std::optional<DirStamp>& before,
                       long chainRows) {
    for (auto it = listed_.begin(); it != listed_.end(); ++it) {
        if (it->entry == entry) {
            listed_.erase(it);
            break;
        }
    }
    if (!before || !host_.toHost(entry))
        return;
    Listed seen;
    seen.entry = entry;
    seen.stamp = before;
    seen.folders = std::max(0L, pathsList.list().count() - std::max(0L, chainRows));
    seen.files = Dateilist.list().count();
    seen.pattern = Dateityp.value();
    listed_.push_front(std::move(seen));
    if (listed_.size() > kListedKept)
        listed_.pop_back();
}

void Methods::showPathDetails(const std::string& entry) {
    for (const Listed& seen : listed_) {
        if (seen.entry != entry)
            continue;
        if (dirStamp(host_.toHost(entry).value_or("")) != seen.stamp)
            break;
        std::string line = entry + "  " + counted(seen.folders, "folder", "folders") + ", " +
                           counted(seen.files, "file", "files");
        if (seen.pattern != "*.*")
            line += " matching " + seen.pattern;
        form_.detail(pathsList, line);
        return;
    }
    form_.detail(pathsList, "");
}

}  // namespace trovix::form

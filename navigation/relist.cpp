// The current directory read again, as F5 reads it, with the user's place
// in both lists kept: after a change on disk, or hidden entries turned on
// or off.
#include <algorithm>

#include "form/methods.h"

namespace trovix::form {

namespace {

long indexOf(const engine::Items& items, const std::string& value) {
    auto it = std::find(items->begin(), items->end(), value);
    return it == items->end() ? 0 : static_cast<long>(it - items->begin()) + 1;
}

}  // namespace

void Methods::relistKeepingSelections(const std::string& entry) {
    const std::string path = pathsList.list().value();
    const std::string file = Dateilist.list().value();
    const std::string chosen = currPath.value();
    // Text typed into a field and left there stays, as typed.
    std::vector<std::pair<Object*, std::string>> typed;
    for (const auto& object : form_.objects()) {
        if (object->typedText())
            typed.emplace_back(object.get(), *object->typedText());
    }

    doubleClickPathEntry(entry);

    if (long at = indexOf(pathsList.list().items(), path)) {
        pathsList.list().setSelection(at);
        currPath.setValue(chosen);
    }
    if (long at = indexOf(Dateilist.list().items(), file))
        Dateilist.list().setSelection(at);
    for (auto& [field, text] : typed) {
        form_.typing(*field, text);
        form_.notifyChanged(*field);
    }
}

}  // namespace trovix::form

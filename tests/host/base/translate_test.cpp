// Placeholders of translated texts: filled by number, in any order.
#include "host/core/base/translate.h"

#include <gtest/gtest.h>

namespace trovix {
namespace {

TEST(Fill, PlacesEachPartWhereItsNumberStands) {
    struct Case {
        const char* text;
        std::initializer_list<std::string_view> parts;
        const char* want;
    };
    const Case cases[] = {
        {"Cannot read {1}: {2}", {"C:\\DATA\\", "Permission denied"}, "Cannot read C:\\DATA\\: Permission denied"},
        {"{2} kann {1} nicht lesen", {"C:\\", "Trovix"}, "Trovix kann C:\\ nicht lesen"},
        {"{1}{1}", {"ab"}, "abab"},
        // A part that itself holds "{2}" is not filled again.
        {"{1} and {2}", {"{2}", "x"}, "{2} and x"},
        // Numbers without a part, and braces that are no placeholder, stay.
        {"{3} {0} {} {x} {", {"a"}, "{3} {0} {} {x} {"},
    };
    for (const Case& c : cases) EXPECT_EQ(fill(c.text, c.parts), c.want) << c.text;
}

TEST(Translate, GivesTheEnglishBackWithNoCatalogue) {
    EXPECT_STREQ(_("No such text in any catalogue"), "No such text in any catalogue");
}

}  // namespace
}  // namespace trovix

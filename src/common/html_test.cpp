/*
 * Checks that markup characters are escaped, other UTF-8 text is kept, and existing references are
 * escaped again.
 */
#include "common/html.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

TEST(Html, MarkupCharactersBecomeReferences) {
  EXPECT_EQ(htmlEscaped("<script>a&b</script> \"x\" 'y' ┌─┐"),
            "&lt;script&gt;a&amp;b&lt;/script&gt; &quot;x&quot; &#39;y&#39; ┌─┐");
  EXPECT_EQ(htmlEscaped("&amp;"), "&amp;amp;");
}

}  // namespace
}  // namespace quorvale

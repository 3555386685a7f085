#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/foundation/URL.h"

using platform::URL;

TEST(UrlTest, SplitsHierarchicalAndOpaqueUrls) {
  auto web = URL::parse("HTTP://User:Secret@Ads.Example.COM:8080/a/b%20c?x=1&y=2#top");
  ASSERT_TRUE(web);
  EXPECT_EQ(web->scheme(), "http");
  EXPECT_EQ(web->user(), "User");
  EXPECT_EQ(web->password(), "Secret");
  EXPECT_EQ(web->host(), "ads.example.com");
  EXPECT_EQ(web->writtenHost(), "Ads.Example.COM");
  EXPECT_EQ(web->port(), 8080);
  EXPECT_EQ(web->path(), "/a/b%20c");
  EXPECT_EQ(web->query(), "x=1&y=2");
  EXPECT_EQ(web->fragment(), "top");
  EXPECT_EQ(web->absoluteString(), "http://User:Secret@ads.example.com:8080/a/b%20c?x=1&y=2#top");

  // scheme | host | path | query (or "-" for none) of each.
  const std::pair<const char*, const char*> parts[] = {
      {"https://example.com", "https|example.com||-"},
      {"https://example.com/?", "https|example.com|/|"},
      {"mailto:someone@example.com?subject=Hi%20there#x",
       "mailto||someone@example.com|subject=Hi%20there"},
      {"gmsg://mobileads.example.com/click?u=http%3A%2F%2Fx",
       "gmsg|mobileads.example.com|/click|u=http%3A%2F%2Fx"},
      {"vodov://launch?url=x", "vodov|launch||url=x"},
      {"application://main/index", "application|main|/index|-"},
      {"X-My.App+1:open/this", "x-my.app+1||open/this|-"},
      {"http://[::1]:9/", "http|[::1]|/|-"},
  };
  for (const auto& [text, expected] : parts) {
    auto url = URL::parse(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(url->scheme() + "|" + url->host() + "|" + url->path() + "|" +
                  (url->hasQuery() ? url->query() : "-"),
              expected);
  }
  EXPECT_EQ(URL::parse("http://[::1]:9/")->port(), 9);
  EXPECT_EQ(URL::parse("mailto:someone@example.com?subject=Hi%20there#x")->resourceSpecifier(),
            "someone@example.com?subject=Hi%20there#x");

  // Text beyond ASCII is escaped; a parsed URL's own text parses to itself.
  auto accented = URL::parse("http://example.com/caf\xC3\xA9");
  ASSERT_TRUE(accented);
  EXPECT_EQ(accented->path(), "/caf%C3%A9");
  EXPECT_EQ(URL::parse(web->absoluteString()), web);
}

TEST(UrlTest, RefusesTextThatIsNoAbsoluteUrl) {
  for (const char* text : {"",
                           "example.com/path",
                           "/only/a/path",
                           "?q",
                           "1http://a.com",
                           "://a.com",
                           "ht tp://a.com",
                           "http://exa mple.com/",
                           "http://a.com/x y",
                           "http://a.com/\n",
                           "http://a.com/\x7F",
                           "http://a.com:99999/",
                           "http://a.com:8x/",
                           "http://a.com:-1/",
                           "http:///path",
                           "http:path",
                           "https://",
                           "https://user@:80/",
                           "http://a<b.com/",
                           "http://[::1/"}) {
    EXPECT_FALSE(URL::parse(text)) << text;
  }
  EXPECT_TRUE(URL::parse("http://a.com:/"));
}

TEST(UrlTest, ResolvesReferencesAgainstABase) {
  auto base = URL::parse("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../..", "http://a/"},
      {"../../../g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"g/../h", "http://a/b/c/h"},
      {"//Other.COM:81/x/../y", "http://other.com:81/y"},
  };
  for (const auto& [reference, expected] : cases) {
    auto resolved = URL::parse(reference, *base);
    ASSERT_TRUE(resolved) << reference;
    EXPECT_EQ(resolved->absoluteString(), expected) << reference;
  }
  auto bare = URL::parse("https://example.com");
  ASSERT_TRUE(bare);
  EXPECT_EQ(URL::parse("page.html", *bare)->absoluteString(), "https://example.com/page.html");
  EXPECT_FALSE(URL::parse("//", *bare));
  EXPECT_FALSE(URL::parse("a b", *base));

  // An opaque base takes a new fragment and nothing else.
  auto mail = URL::parse("mailto:x@example.com#old");
  ASSERT_TRUE(mail);
  EXPECT_EQ(URL::parse("#new", *mail)->absoluteString(), "mailto:x@example.com#new");
  EXPECT_FALSE(URL::parse("other", *mail));
  EXPECT_FALSE(URL::parse("?q", *mail));
}

TEST(UrlTest, FileUrlsAndPercentCoding) {
  auto file = URL::fileURLWithPath("/tmp/a b/caf\xC3\xA9?#%.m4a");
  EXPECT_TRUE(file.isFileURL());
  EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b/caf%C3%A9%3F%23%25.m4a");
  EXPECT_EQ(file.filePath(), "/tmp/a b/caf\xC3\xA9?#%.m4a");
  EXPECT_EQ(URL::parse(file.absoluteString())->filePath(), file.filePath());

  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  EXPECT_EQ(URL::fileURLWithPath("clip.m4a").filePath(), std::string(cwd) + "/clip.m4a");

  EXPECT_EQ(platform::percentEncode("!*'();:@&=+$,/?%#[] "),
            "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20");
  EXPECT_EQ(platform::percentEncode("caf\xC3\xA9 100%-._~"), "caf%C3%A9%20100%25-._~");
  EXPECT_EQ(platform::percentDecode("a%2fb+c%2"), "a/b+c%2");
  EXPECT_EQ(platform::percentDecode("%zz%4"), "%zz%4");
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  EXPECT_EQ(platform::percentDecode(platform::percentEncode(everyByte)), everyByte);
}

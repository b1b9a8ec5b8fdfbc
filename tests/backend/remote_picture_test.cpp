// Remote pictures: downloaded once per address, read back from the disk copy, and never
// a crash for a download or a copy that is not a picture.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BackendFixture.h"
#include "engine/http/ImageCodec.h"
#include "support/PictureBombs.h"

using namespace backend_test;

namespace {

std::string PngOf(int width, int height) {
  engine::Picture p;
  p.width = width;
  p.height = height;
  p.rgba.assign(static_cast<std::size_t>(width * height * 4), 0x80);
  p.rgba[0] = 0x11;
  const auto bytes = engine::EncodePng(p);
  return std::string(bytes.begin(), bytes.end());
}

tests::ScriptedReply PngReply(int width, int height) {
  auto r = BackendFixture::Reply(200, PngOf(width, height));
  r.contentType = "image/png";
  return r;
}

struct PictureTest : BackendFixture {
  std::string url;
  void SetUp() override {
    BackendFixture::SetUp();
    url = server->BaseUrl() + "uploads/ann.png";
  }
  // Asks for `url` and steps until every download has been handled.
  engine::Sprite Fetch(int* calls = nullptr) {
    engine::Sprite got;
    RemotePicture::For(*app).SetTexture(url, [&](engine::Sprite s) {
      got = std::move(s);
      if (calls) ++*calls;
    });
    EXPECT_TRUE(Settle());
    return got;
  }
  std::string CachedPath() const { return eng->Prefs().GetString(url); }
};

}  // namespace

TEST_F(PictureTest, ASecondRequestReadsTheDiskCopy) {
  server->SetDefaultReply(PngReply(3, 2));
  auto first = Fetch();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 3);
  EXPECT_EQ(first->height, 2);
  ASSERT_EQ(server->RequestCount(), 1u);
  const std::string path = CachedPath();
  const auto name = std::filesystem::path(path).filename().string();
  EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(dataDir));
  EXPECT_EQ(name.rfind("Image_", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".png");
  const std::string number = name.substr(6, name.size() - 10);
  EXPECT_FALSE(number.empty());
  EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_LT(std::stoll(number), 999999999);

  // From the copy, without the network; decoded off the main thread, so never inside
  // the call itself.
  engine::Sprite second;
  RemotePicture::For(*app).SetTexture(url, [&](engine::Sprite s) { second = std::move(s); });
  EXPECT_FALSE(second);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->width, 3);
  EXPECT_EQ(second->rgba, first->rgba);
  RunGameSeconds(0.2);
  EXPECT_EQ(server->RequestCount(), 1u);
}

TEST_F(PictureTest, ADeletedCopyIsDownloadedAgainAndStoredUnderANewPath) {
  server->SetDefaultReply(PngReply(4, 4));
  ASSERT_TRUE(Fetch());
  const std::string oldPath = CachedPath();
  std::filesystem::remove(oldPath);
  auto again = Fetch();
  ASSERT_TRUE(again);
  EXPECT_EQ(server->RequestCount(), 2u);
  EXPECT_NE(CachedPath(), oldPath);
  EXPECT_TRUE(std::filesystem::exists(CachedPath()));
}

TEST_F(PictureTest, AFailedDownloadStoresNothingAndOnlyANetworkFailureIsTriedAgain) {
  struct Case {
    const char* name;
    tests::ScriptedReply reply;
    bool askedAgain;  // a failure of the server may pass; an answer that is no picture will not
  };
  auto notFound = Reply(404, "<!DOCTYPE html><p>gone</p>");
  auto notAPicture = Reply(200, "GIF89a but not really");
  notAPicture.contentType = "image/png";
  // A PNG header that claims a picture of 2^31-1 pixels a side.
  static constexpr char kHugeHeader[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x7f\xff\xff\xff\x7f\xff\xff\xff\x08\x06\0\0\0";
  auto hugeHeader = Reply(200, std::string(kHugeHeader, sizeof(kHugeHeader) - 1));
  // A stream that inflates to 64 MiB and is damaged at its very end.
  auto bomb = Reply(200, picture_bombs::PngBomb(64u << 20, 64, true).substr(0, 20000));
  int n = 0;
  for (const auto& c : {Case{"404", notFound, true}, Case{"not a picture", notAPicture, false},
                        Case{"absurd size", hugeHeader, false}, Case{"inflating, cut short", bomb, false}}) {
    SCOPED_TRACE(c.name);
    server->Clear();
    server->SetDefaultReply(c.reply);
    url = server->BaseUrl() + "pictures/" + std::to_string(++n) + ".png";
    int calls = 0;
    Fetch(&calls);
    Fetch(&calls);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(eng->Prefs().HasKey(url));
    EXPECT_EQ(server->RequestCount(), c.askedAgain ? 2u : 1u);
  }
  // A transport failure as well.
  url = "http://127.0.0.1:9/nothing.png";
  int calls = 0;
  Fetch(&calls);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(eng->Prefs().HasKey(url));
  // The cache folder holds no picture file from any of these.
  for (const auto& entry : std::filesystem::directory_iterator(dataDir))
    EXPECT_NE(entry.path().filename().string().rfind("Image_", 0), 0u) << entry.path();
}

TEST_F(PictureTest, TheCacheKeepsTheCopiesUsedLastWithinItsSize) {
  namespace fs = std::filesystem;
  // Two copies through the cache; the older is read again, so it is the newer in use.
  server->SetDefaultReply(PngReply(16, 16));
  std::vector<std::string> paths;
  for (const char* name : {"first.png", "second.png"}) {
    url = server->BaseUrl() + name;
    ASSERT_TRUE(Fetch());
    paths.push_back(CachedPath());
  }
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(paths[0], longAgo - std::chrono::hours(1));
  fs::last_write_time(paths[1], longAgo);
  url = server->BaseUrl() + "first.png";
  ASSERT_TRUE(Fetch());
  EXPECT_EQ(server->RequestCount(), 2u);

  // A folder over the cap: the copy used longest ago goes; a file of the player's that
  // only looks alike, and every other file, stays.
  const std::string own = dataDir + "/Image_of_my_cat.png";
  std::ofstream(own) << std::string(4096, 'x');
  const auto removed = TrimPictureCache(dataDir, fs::file_size(paths[0]) + fs::file_size(paths[1]) - 1);
  EXPECT_EQ(removed, std::vector<std::string>{paths[1]});
  EXPECT_TRUE(fs::exists(paths[0]));
  EXPECT_FALSE(fs::exists(paths[1]));
  EXPECT_TRUE(fs::exists(own));
  EXPECT_TRUE(TrimPictureCache(dataDir, 0).size() == 1 && fs::exists(own));

  // The entry whose copy went is simply fetched again.
  url = server->BaseUrl() + "second.png";
  ASSERT_TRUE(Fetch());
  EXPECT_EQ(server->RequestCount(), 3u);
  EXPECT_TRUE(TrimPictureCache(dataDir + "/no such folder", 0).empty());
}

TEST_F(PictureTest, TheCacheIsTrimmedAtStart) {
  namespace fs = std::filesystem;
  // What an earlier run left: more than the cap in copies, the newest of them the last.
  if (app->pictures) {
    app->pictures->GetNode()->Destroy();
    ASSERT_TRUE(Settle());
  }
  ASSERT_EQ(app->pictures, nullptr);
  const std::string filler(1u << 20, 'p');
  const auto now = fs::file_time_type::clock::now();
  const int files = static_cast<int>(kPictureCacheBytes / filler.size()) + 3;
  for (int i = 0; i < files; ++i) {
    const std::string path = dataDir + "/Image_" + std::to_string(1000 + i) + ".png";
    std::ofstream(path, std::ios::binary) << filler;
    fs::last_write_time(path, now - std::chrono::minutes(files - i));
  }
  RemotePicture::For(*app);
  ASSERT_TRUE(Settle());
  std::uintmax_t total = 0;
  for (const auto& entry : fs::directory_iterator(dataDir))
    if (entry.path().filename().string().rfind("Image_", 0) == 0) total += entry.file_size();
  EXPECT_LE(total, kPictureCacheBytes);
  EXPECT_GT(total, kPictureCacheBytes - filler.size() - 1);
  EXPECT_FALSE(fs::exists(dataDir + "/Image_1000.png"));
  EXPECT_TRUE(fs::exists(dataDir + "/Image_" + std::to_string(1000 + files - 1) + ".png"));
}

TEST_F(PictureTest, ACopyThatNoLongerDecodesIsReplacedWithoutACrash) {
  server->SetDefaultReply(PngReply(2, 5));
  ASSERT_TRUE(Fetch());
  const std::string damaged = CachedPath();
  std::ofstream(damaged, std::ios::binary | std::ios::trunc) << "\x89PNG\r\n\x1a\n truncated";
  auto again = Fetch();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->height, 5);
  EXPECT_EQ(server->RequestCount(), 2u);
  EXPECT_NE(CachedPath(), damaged);
  // A stored entry that points at nothing readable at all.
  eng->Prefs().SetString(url, dataDir);
  ASSERT_TRUE(Fetch());
  EXPECT_EQ(server->RequestCount(), 3u);
}

TEST_F(PictureTest, SetSpriteFitsTheImageToEnvelopItsParent) {
  struct Case {
    int width, height;
    float ratio;
  };
  for (const auto& c : {Case{300, 200, 1.5f}, Case{64, 64, 0.1f}, Case{100, 400, 0.25f}}) {
    SCOPED_TRACE(c.width);
    server->Clear();
    server->SetDefaultReply(PngReply(c.width, c.height));
    url = server->BaseUrl() + "p" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
    auto* holder = eng->Scenes().ActiveRoot()->AddChild<engine::Node>("holder");
    auto* image = holder->AddChild<engine::Image>("picture");
    auto* fitter = image->AddComponent<AspectRatioFitter>();
    RemotePicture::For(*app).SetSprite(image, url);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->width, c.width);
    EXPECT_EQ(fitter->aspectMode, AspectRatioFitter::AspectMode::EnvelopeParent);
    EXPECT_FLOAT_EQ(fitter->aspectRatio, c.ratio);
  }
  // An image gone before its picture arrives is simply not updated.
  url = server->BaseUrl() + "late.png";
  auto* image = eng->Scenes().ActiveRoot()->AddChild<engine::Image>("late");
  RemotePicture::For(*app).SetSprite(image, url);
  image->Destroy();
  EXPECT_TRUE(Settle());
  // And an image without a fitter just takes the picture.
  auto* plain = eng->Scenes().ActiveRoot()->AddChild<engine::Image>("plain");
  RemotePicture::For(*app).SetSprite(plain, url);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(plain->sprite);  // the copy stored by the request above
}

TEST_F(PictureTest, APictureOverTheDecodedSizeCapIsRefusedAndNothingIsStored) {
  // 4096x4096 is a few dozen KB as a PNG and 64 MiB once decoded; 1024x1024 is the most
  // a picture of the game needs. The pictures are sound PNGs of zero pixels, made from one
  // compressed piece repeated rather than by encoding every pixel.
  struct Case {
    int width, height;
    bool shown;
  };
  for (const Case& c : {Case{4096, 4096, false}, Case{1025, 1024, false}, Case{4096, 257, false},
                        Case{1024, 1024, true}, Case{4096, 256, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    server->Clear();
    auto reply = BackendFixture::Reply(200, picture_bombs::ZeroPng(c.width, c.height));
    reply.contentType = "image/png";
    server->SetDefaultReply(reply);
    url = server->BaseUrl() + "big" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
    int calls = 0;
    auto got = Fetch(&calls);
    EXPECT_EQ(calls, c.shown ? 1 : 0);
    EXPECT_EQ(eng->Prefs().HasKey(url), c.shown);
    if (c.shown) {
      ASSERT_TRUE(got);
      EXPECT_EQ(got->width, c.width);
    }
  }
  // A copy on disk that has grown past the cap (replaced behind the program's back) is
  // not decoded either: the picture is fetched again.
  server->Clear();
  server->SetDefaultReply(PngReply(8, 8));
  url = server->BaseUrl() + "swapped.png";
  ASSERT_TRUE(Fetch());
  const std::string png = picture_bombs::ZeroPng(4096, 4096);
  std::ofstream(CachedPath(), std::ios::binary | std::ios::trunc) << png;
  auto again = Fetch();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->width, 8);
  EXPECT_EQ(server->RequestCount(), 2u);
}

TEST_F(PictureTest, DecodingAndWritingTheCopyHappenOffTheMainThread) {
  // The main thread only sends and hands over; the picture arrives in a later frame,
  // already decoded, and the copy is written while frames go on.
  server->SetDefaultReply(PngReply(640, 480));
  engine::Sprite got;
  RemotePicture::For(*app).SetTexture(url, [&](engine::Sprite s) { got = std::move(s); });
  EXPECT_FALSE(got);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->rgba.size(), 640u * 480u * 4u);
  ASSERT_TRUE(std::filesystem::exists(CachedPath()));
  engine::Sprite cached;
  RemotePicture::For(*app).SetTexture(url, [&](engine::Sprite s) { cached = std::move(s); });
  EXPECT_FALSE(cached);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->rgba, got->rgba);
}

// A widget's picture arrives at the size the widget shows it at in the largest view, not
// at the size the server sent; the disk copy keeps what was sent, so a larger widget
// asking later gets the larger picture from it, without the network.
TEST_F(PictureTest, APictureArrivesAtItsShownSizeAndTheCopyServesALargerOne) {
  server->SetDefaultReply(PngReply(540, 960));
  engine::RaisePictureScale(0.5f);  // a 540x960 window on the 1080x1920 canvas
  engine::Node* canvas = eng->Scenes().ActiveRoot()->AddChild<engine::Node>("Canvas");
  canvas->pixelsPerUnit = 1;
  canvas->size = {1080, 1920};
  auto* thumb = canvas->AddChild<engine::Image>("Thumb");
  thumb->size = {170, 170};
  RemotePicture::For(*app).SetSprite(thumb, url);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(thumb->sprite);
  EXPECT_EQ(thumb->sprite->width, 85);
  EXPECT_EQ(thumb->sprite->height, 152);

  auto* large = canvas->AddChild<engine::Node>("Panel");
  large->localScale = {2, 2};
  auto* big = large->AddChild<engine::Image>("Big");
  big->size = {300, 300};  // 600x600 on the canvas, 300x300 in the window
  RemotePicture::For(*app).SetSprite(big, url);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(big->sprite);
  EXPECT_EQ(big->sprite->width, 300);
  EXPECT_EQ(big->sprite->height, 534);
  EXPECT_EQ(server->RequestCount(), 1u);
  engine::ResetPictureScale();
}

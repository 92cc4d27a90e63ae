// The launcher's screens in a real window on the test display (Xvfb): what the application wires
// between the screens and the back end.
#include "screens_fixture.h"

namespace {

using namespace app_testing;

// The community windows reach the account's review and discussion requests through the application.
TEST_F(LauncherScreensTest, CommunityWindowsReachTheAccountsRequests)
{
    StartLauncher({"dark", 0, "en"});
    const CommunityRequests& community = app->GetUIController()->accountScreens.community;
    ASSERT_TRUE(community.loadReviews && community.getReviews && community.loadDiscussions && community.getDiscussions);
    community.loadReviews(1001);
    community.loadDiscussions(1001);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline &&
           (community.getReviews().size() < 2 || community.getDiscussions().empty()))
        Frames(1);
    const std::vector<CommunityReview> reviews = community.getReviews();
    ASSERT_EQ(reviews.size(), 2u);
    EXPECT_EQ(reviews[0].username, "aleksei");
    EXPECT_EQ(reviews[0].rating, 5);
    EXPECT_EQ(reviews[0].text, "Отличная игра, затягивает.");
    const std::vector<CommunityDiscussion> discussions = community.getDiscussions();
    ASSERT_EQ(discussions.size(), 1u);
    EXPECT_EQ(discussions[0].id, 10011);

    community.postReview(1001, 4, "Fine");
    const auto posted = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < posted && backend.RequestsTo("POST", "/api/games/1001/reviews").empty())
        Frames(1);
    EXPECT_EQ(backend.RequestsTo("POST", "/api/games/1001/reviews").size(), 1u);
}

} // namespace

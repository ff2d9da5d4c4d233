// Building a request from the endpoint table and reading its answer: the
// shared classifier every feature uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/DataController.h"
#include "game/data/SecurePlayerPrefs.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"
#include "protocol/RequestHash.h"

namespace {

using game::ServerAnswer;
using engine::net::HttpResponse;
using Kind = ServerAnswer::Kind;

// No error and status 200, so the body alone decides the kind.
HttpResponse Ok(std::string body) { return {std::nullopt, std::move(body), 200}; }
// The status is 0 even where a test stands for a 403 or a 500, so a refusal can be told here from
// the error text alone, not from the number.
HttpResponse Failed(std::string error, std::string body = {}) { return {std::move(error), std::move(body), 0}; }

TEST(ServerAnswerTest, SortsEveryAnswerIntoItsClass) {
  struct Case {
    const char* name;
    HttpResponse response;
    Kind kind;
  };
  // Near misses sit beside the hits. The 403 counts as forbidden with its usual reason phrase,
  // while "403 Go Away" falls back to a transport failure. The storage message is found anywhere
  // in a body, but the 500 that carries it stays a transport failure because its error comes
  // first.
  const std::vector<Case> cases = {
      {"refused connection", Failed("Couldn't connect to server"), Kind::kTransportFailure},
      {"403", Failed("HTTP/1.1 403 Forbidden", "-2"), Kind::kForbidden},
      {"403 with another reason phrase", Failed("HTTP/1.1 403 Go Away"), Kind::kTransportFailure},
      {"500", Failed("HTTP/1.1 500 Internal Server Error", "Connection failed"), Kind::kTransportFailure},
      {"a body that merely says 403", Ok("HTTP/1.1 403 Forbidden"), Kind::kPayload},
      {"storage down", Ok("Connection failed: no such host"), Kind::kDatabaseFailure},
      {"storage down inside longer text", Ok("12\nerror: Connection failed\n"), Kind::kDatabaseFailure},
      {"success", Ok("1"), Kind::kStatusCode},
      {"a code with white space", Ok(" -1\r\n"), Kind::kStatusCode},
      {"error", Ok("error"), Kind::kStatusCode},
      {"-4", Ok("-4"), Kind::kStatusCode},
      {"an unknown code", Ok("-5"), Kind::kPayload},
      {"a number", Ok("42"), Kind::kPayload},
      {"empty", Ok(""), Kind::kPayload},
      {"lines", Ok("2\ntabby\t1500\n"), Kind::kPayload},
  };
  for (const Case& c : cases) EXPECT_EQ(ServerAnswer(c.response).kind(), c.kind) << c.name;
}

TEST(ServerAnswerTest, EachFactStandsOnItsOwnForFeaturesThatTestInAnotherOrder) {
  // A banned username behind a 403: the body is still there to read.
  const ServerAnswer banned(Failed("HTTP/1.1 403 Forbidden", " -2 "));
  EXPECT_TRUE(banned.isForbidden());
  // The body is " -2 " with blanks around it, so the match shows that the default reading trims
  // before comparing.
  EXPECT_TRUE(banned.Is("-2"));
  // Untrimmed reading: the code must be the whole body.
  EXPECT_FALSE(ServerAnswer(Ok(" 1"), ServerAnswer::Trim::kNone).statusCode());
  EXPECT_EQ(ServerAnswer(Ok("1"), ServerAnswer::Trim::kNone).statusCode(), "1");
}

TEST(ServerAnswerTest, PayloadLinesAndFieldsSplitAtEverySeparator) {
  const ServerAnswer page(Ok("3\ntabby\t1500\nnotab\n\tx\t\n"));
  const std::vector<std::string> lines = page.Lines();
  EXPECT_EQ(lines, (std::vector<std::string>{"3", "tabby\t1500", "notab", "\tx\t", ""}))
      << "a final line feed leaves a last empty line";
  EXPECT_EQ(ServerAnswer::Split(lines[1], '\t'), (std::vector<std::string>{"tabby", "1500"}));
  // Separators at both ends give empty fields: two tabs make three fields. Callers can therefore
  // address fields by position without a missing one shifting the rest.
  EXPECT_EQ(ServerAnswer::Split(lines[3], '\t'), (std::vector<std::string>{"", "x", ""}));
  // Even an empty text yields one field, so the result has a first element to read.
  EXPECT_EQ(ServerAnswer::Split("", '\t'), std::vector<std::string>{""});
}

TEST(ServerRequestTest, EveryEndpointUrlFieldEndsInItsPathAndAQuestionMark) {
  const game::DataController data;
  for (const protocol::EndpointInfo& info : protocol::AllEndpoints()) {
    const std::string& url = game::EndpointUrl(data, info.endpoint);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    EXPECT_EQ(url.rfind("https://" + data.velmoraIP, 0), 0u) << url;
    EXPECT_TRUE(url.ends_with(std::string(info.path) + "?")) << url;
    // Signed endpoints have a secret of 50 characters and the others an empty one, so a wrong
    // isSigned entry in the table shows up here.
    EXPECT_EQ(game::BuildSecret(info.endpoint).size(), info.isSigned ? 50u : 0u) << info.file;
  }
}

TEST(ServerRequestTest, ARequestIsTheFieldThenTheQueryWithItsHashOverTheUnescapedValues) {
  const std::string field = "https://127.0.0.1:8443/Lunadrift/updateScore.php?";
  const std::string secret(50, 'k');
  // The blank in the name separates the two forms: the query carries it as a plus sign, while the
  // hash is taken over the plain blank.
  const std::vector<std::string> values = {"tabby cat", "1500"};
  EXPECT_EQ(game::BuildRequestUrl(field, protocol::Endpoint::kUpdateScore, values, secret),
            field + "username=tabby+cat&score=1500&hash=" + protocol::Sha256Hex("tabby cat1500" + secret));
  const std::string import = "https://127.0.0.1:8443/Lunadrift/importCollectibles.php?";
  // This query opens with an ampersand, directly after the question mark. The empty username keeps
  // its place in the query but adds nothing to the hash input.
  EXPECT_EQ(game::BuildRequestUrl(import, protocol::Endpoint::kImportCollectibles,
                                  std::vector<std::string>{"", "AbCdEf123456"}, secret),
            import + "&username=&code=AbCdEf123456&hash=" + protocol::Sha256Hex("AbCdEf123456" + secret));
  const std::string version = "https://127.0.0.1:8443/Lunadrift/getVersion.php?";
  // With no values and no secret the field comes back unchanged, without a hash parameter.
  EXPECT_EQ(game::BuildRequestUrl(version, protocol::Endpoint::kGetVersion, {}, ""), version);
}

TEST(ServerRequestTest, SHA256StringIsTheLowerCaseHexDigestOfTheUtf8Bytes) {
  const game::HighScoreDownloader downloader;
  EXPECT_EQ(downloader.SHA256String("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(downloader.SHA256String(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // The literal is split because a hex escape takes every hex digit that follows it; joined up,
  // the digits of 1500 would become part of the last escape.
  const std::string text = "tabby\xc3\xa9" "1500";
  EXPECT_EQ(downloader.SHA256String(text), game::SecurePlayerPrefs::SHA256String(text));
}

}  // namespace

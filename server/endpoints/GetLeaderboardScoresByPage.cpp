// getLeaderboardScoresByPage.php: the number of kept scores, then up to ten
// lines "username TAB score" from rank rankStart + 1 on. A rankStart that is
// negative or not a whole number is refused (403).
#include "server/endpoints/Endpoint.h"
#include "protocol/TextForms.h"

namespace server {

namespace {
constexpr int kPageSize = 10;
}

void HandleGetLeaderboardScoresByPage(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const auto start = protocol::ParseServerInteger(request.Value("rankStart"));
  if (!start || *start < 0) return reply(Forbidden());
  auto page = services.ranks.Page(*start, kPageSize);
  if (!page) return reply(StorageTrouble(page.error()));
  std::string body = protocol::FormatInt(page.value().total);
  for (const PageRow& row : page.value().rows) {
    body += '\n';
    body += row.username;
    body += '\t';
    body += protocol::FormatDouble(row.score);
  }
  reply(Text(std::move(body)));
}

}  // namespace server

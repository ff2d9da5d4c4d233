#include "server/web/Assets.h"

namespace server::web {

// The game's palette: ink on cream panels, leaf green, terracotta, sky and
// gold; the game's rounded font. One column under 600 px.
const std::string_view kStylesheet = R"css(@font-face {
  font-family: "Comfortaa";
  src: url("/static/comfortaa.ttf") format("truetype");
  font-display: swap;
}
:root {
  --ink: #3b2f3f; --cream: #fff4e0; --field: #f6e7cc; --leaf: #6fae52; --leaf-dark: #4f8f3e;
  --terracotta: #d9764a; --sky: #bfe3f2; --gold: #f2b33d;
}
* { box-sizing: border-box; }
html { background: var(--sky); }
body {
  margin: 0; min-height: 100vh; color: var(--ink);
  font: 16px/1.45 "Comfortaa", "DejaVu Sans", sans-serif;
  background: linear-gradient(var(--sky) 0, var(--sky) 70%, var(--leaf) 70%, var(--leaf-dark) 100%) fixed;
}
a { color: var(--leaf-dark); font-weight: bold; }
a:focus-visible, button:focus-visible, input:focus-visible { outline: 3px solid var(--gold); outline-offset: 2px; }
.top {
  display: flex; flex-wrap: wrap; gap: 12px; align-items: center; justify-content: space-between;
  max-width: 960px; margin: 0 auto; padding: 16px 20px;
}
.brand { color: var(--ink); font-size: 1.6rem; text-decoration: none; letter-spacing: .02em; }
.brand span { color: var(--terracotta); }
.search { display: flex; gap: 8px; }
.search input {
  font: inherit; padding: 8px 14px; border: 2px solid var(--ink); border-radius: 999px;
  background: var(--cream); color: var(--ink); width: 14em; max-width: 100%;
}
.search button, .paging a, .button {
  font: inherit; font-weight: bold; padding: 8px 16px; border: 0; border-radius: 999px;
  background: var(--leaf); color: var(--cream); text-decoration: none; cursor: pointer;
}
.search button:hover, .paging a:hover, .button:hover { background: var(--leaf-dark); }
main {
  max-width: 960px; margin: 0 auto 32px; padding: 20px 24px; background: var(--cream);
  border-radius: 24px; box-shadow: 0 6px 0 rgba(59, 47, 63, .25);
}
h1 { margin: 0 0 4px; font-size: 1.7rem; }
h2 { margin: 24px 0 8px; font-size: 1.2rem; }
.totals, .note { margin: 0 0 16px; opacity: .8; }
.totals time { white-space: nowrap; }
table { width: 100%; border-collapse: collapse; }
th { text-align: left; font-size: .85rem; padding: 6px 10px; border-bottom: 2px solid var(--field); }
td { padding: 8px 10px; border-bottom: 1px solid var(--field); }
td.rank, th.rank { width: 4.5em; }
td.score, th.score { text-align: right; font-variant-numeric: tabular-nums; }
.verified { color: var(--leaf-dark); margin-left: 0.3em; font-weight: bold; }
td.when, th.when { text-align: right; font-size: .85rem; white-space: nowrap; }
tr.me td { background: var(--gold); font-weight: bold; }
tr.me a { color: var(--ink); }
tr.me td:first-child { border-radius: 12px 0 0 12px; }
tr.me td:last-child { border-radius: 0 12px 12px 0; }
.paging { display: flex; align-items: center; justify-content: space-between; gap: 12px; margin-top: 16px; }
.paging .off { visibility: hidden; }
.facts { display: flex; flex-wrap: wrap; gap: 12px; margin: 12px 0; padding: 0; list-style: none; }
.facts li { background: var(--field); border-radius: 16px; padding: 10px 16px; }
.facts b { display: block; font-size: 1.4rem; }
.results { list-style: none; padding: 0; margin: 0; }
.results li { display: flex; justify-content: space-between; padding: 8px 10px; border-bottom: 1px solid var(--field); }
.tabs { display: flex; flex-wrap: wrap; gap: 8px; margin: 0 0 14px; }
.tabs a {
  padding: 6px 14px; border-radius: 999px; background: var(--field); color: var(--ink); text-decoration: none;
}
.tabs a[aria-current] { background: var(--terracotta); color: var(--cream); }
.weeks { list-style: none; padding: 0; margin: 0; }
.weeks li {
  display: grid; grid-template-columns: 1fr auto 8em; align-items: baseline; gap: 2px 16px;
  padding: 8px 10px; border-bottom: 1px solid var(--field);
}
.weeks .dates { opacity: .75; font-size: .9rem; }
.weeks .players { text-align: right; }
footer { text-align: center; padding: 0 0 24px; color: var(--ink); opacity: .7; font-size: .85rem; }
@media (max-width: 599px) {
  .top { padding: 12px; }
  .search { width: 100%; }
  .search input { flex: 1; width: auto; min-width: 0; }
  main { border-radius: 16px; margin: 0 8px 24px; padding: 14px 12px; }
  table, thead, tbody, tr, td { display: block; }
  thead { display: none; }
  tr { display: grid; grid-template-columns: 3.5em 1fr auto; column-gap: 8px; border-bottom: 1px solid var(--field); padding: 6px 4px; }
  tr.me { background: var(--gold); border-radius: 12px; }
  td { border: 0; padding: 2px 0; }
  tr.me td { background: none; }
  td.when { grid-column: 2 / 4; text-align: left; opacity: .75; }
  td.rank { width: auto; }
  .weeks li { grid-template-columns: 1fr auto; }
  .weeks .dates { grid-row: 2; grid-column: 1 / 3; }
}
)css";

// A crescent moon over a blade of grass.
const std::string_view kIconSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><circle cx="16" cy="16" r="16" fill="#bfe3f2"/><path d="M21 6a10 10 0 1 0 5 17A8 8 0 0 1 21 6z" fill="#f2b33d"/><path d="M4 30c4-6 8-8 12-8s8 2 12 8z" fill="#6fae52"/></svg>)svg";

}  // namespace server::web

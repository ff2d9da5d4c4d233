#!/usr/bin/python3
"""Opens the score server's public pages in headless Chromium (through
chromedriver) at a phone's and a desktop's size and checks what a reader
sees: the board's rows and ranks, paging, the search, a player's
neighbourhood, the 404 page, the game's font, one column on the phone, and
no console error or Content-Security-Policy violation. Saves a screenshot
of every page.

    web_browser.py BASE_URL SCREENSHOT_DIR [weeks]

The server must hold the board the C++ test seeds (WebPagesTest.cpp).
With "weeks", the weekly boards are checked instead, after the test has
added a second week's uploads.
Exit 0 when every check passed, 1 when one failed, 77 when Selenium or
Chromium is missing.
"""
import os
import sys

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support import expected_conditions
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("python3-selenium is missing")
    sys.exit(77)

CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"
SIZES = [(390, 844), (1280, 800)]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--disable-gpu", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run",
                "--disable-extensions", "--disable-dev-shm-usage"):
        options.add_argument(arg)
    if os.geteuid() == 0:
        # Chromium refuses to run as root with its sandbox on.
        options.add_argument("--no-sandbox")
    # The test server's certificate is the build tree's own, for 127.0.0.1.
    options.accept_insecure_certs = True
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def console_errors(driver, allowed=()):
    """Console messages of level SEVERE (errors, CSP violations), minus the
    expected load error of a page that is a 404 on purpose."""
    out = []
    for entry in driver.get_log("browser"):
        if entry.get("level") != "SEVERE":
            continue
        message = entry.get("message", "")
        if any(a in message for a in allowed):
            continue
        out.append(message)
    return out


def font_loaded(driver):
    return driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "document.fonts.ready.then(() => done(document.fonts.check('16px Comfortaa') &&"
        " [...document.fonts].some(f => f.family.includes('Comfortaa') && f.status === 'loaded')));")


def arrive(driver, url_end):
    """Waits (bounded) until a click or a submitted form has loaded the page
    whose address ends with `url_end`: reading on before that would read the
    old page, or be overtaken by the new one."""
    try:
        WebDriverWait(driver, 30).until(expected_conditions.url_contains(url_end))
        WebDriverWait(driver, 30).until(lambda d: d.execute_script("return document.readyState") == "complete")
    except Exception:
        pass
    check(driver.current_url.endswith(url_end), f"arrived at {url_end}, not {driver.current_url}")


def rows(driver, table=0):
    tables = driver.find_elements(By.CSS_SELECTOR, "table.board")
    if len(tables) <= table:
        return []
    out = []
    for tr in tables[table].find_elements(By.CSS_SELECTOR, "tbody tr"):
        cells = {td.get_attribute("class"): td.text for td in tr.find_elements(By.TAG_NAME, "td")}
        out.append((cells.get("rank"), cells.get("name"), cells.get("score"), "me" in (tr.get_attribute("class") or "")))
    return out


def visit(driver, base, path, shots, name, size, expect_404=False):
    driver.get(base + path)
    check(font_loaded(driver), f"{name} {size}: the Comfortaa font loaded")
    width = driver.execute_script("return document.documentElement.scrollWidth")
    check(width <= size[0], f"{name} {size}: no sideways scrolling (content {width} px wide)")
    allowed = (base + path,) if expect_404 else ()
    errors = console_errors(driver, allowed)
    check(not errors, f"{name} {size}: no console errors or CSP violations: {errors}")
    check("Cheater99" not in driver.page_source, f"{name} {size}: the banned player does not show")
    driver.save_screenshot(os.path.join(shots, f"{name}-{size[0]}x{size[1]}.png"))


def one_column(driver):
    """On a phone the time of a row sits under its name, not beside it."""
    name = driver.find_element(By.CSS_SELECTOR, "table.board tbody tr td.name")
    when = driver.find_element(By.CSS_SELECTOR, "table.board tbody tr td.when")
    return when.rect["y"] >= name.rect["y"] + name.rect["height"] - 1


def emulate(driver, size):
    """Gives the page `size` (width, height) as a phone's or a desktop's
    screen; True for a phone's width."""
    w, h = size
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": w, "height": h, "deviceScaleFactor": 1, "mobile": w < 600})
    return w < 600


def run(base, shots):
    driver = start_browser()
    try:
        for size in SIZES:
            phone = emulate(driver, size)

            # The board: 50 rows, ties share a rank, paging both ways.
            visit(driver, base, "/", shots, "board", size)
            board = rows(driver)
            check(len(board) == 50, f"board {size}: 50 rows, not {len(board)}")
            check(board[:2] == [("1", "TabbyCat", "2000", False), ("2", "Player55", "1550", False)],
                  f"board {size}: first rows {board[:2]}")
            tied = [r for r in board if r[2] == "1250"]
            check([r[0] for r in tied] == ["33"] * 4, f"board {size}: the four 1250s share rank 33: {tied}")
            check("59 players" in driver.find_element(By.CSS_SELECTOR, ".totals").text, f"board {size}: totals")
            check(one_column(driver) == phone, f"board {size}: {'one column' if phone else 'a row a line'}")
            check(not driver.find_elements(By.CSS_SELECTOR, "a[rel=prev]"), f"board {size}: no previous on page 1")
            driver.find_element(By.CSS_SELECTOR, "a[rel=next]").click()
            arrive(driver, "/leaderboard?page=2")
            second = rows(driver)
            check(len(second) == 11 and second[-1] == ("61", "TabbyCat", "900", False),
                  f"page 2 {size}: 11 rows ending at rank 61: {second[-1:]}")
            check(not driver.find_elements(By.CSS_SELECTOR, "a[rel=next]"), f"page 2 {size}: no next")
            visit(driver, base, "/leaderboard?page=2", shots, "board-page2", size)
            driver.find_element(By.CSS_SELECTOR, "a[rel=prev]").click()
            arrive(driver, "/leaderboard?page=1")
            check(rows(driver) == board, f"previous {size}: back to the first page")

            # The search, typed as a reader would.
            box = driver.find_element(By.CSS_SELECTOR, "header form.search input[name=q]")
            box.send_keys("tiecat", Keys.ENTER)
            arrive(driver, "/search?q=tiecat")
            results = [a.text for a in driver.find_elements(By.CSS_SELECTOR, ".results a")]
            check(results == ["TieCatOne", "TieCatThree", "TieCatTwo"], f"search {size}: {results}")
            visit(driver, base, "/search?q=tiecat", shots, "search", size)

            # A player's page from the board's link: the highlighted row in
            # the middle of its neighbourhood.
            driver.get(base + "/")
            driver.find_element(By.LINK_TEXT, "Player20").click()
            arrive(driver, "/player/Player20")
            visit(driver, base, "/player/Player20", shots, "player", size)
            around = rows(driver, 0)
            check(len(around) == 11, f"player {size}: 11 rows around, not {len(around)}")
            check(len(around) == 11 and around[5] == ("41", "Player20", "1200", True),
                  f"player {size}: the player highlighted in the middle: {around[5:6]}")
            check(sum(1 for r in around if r[3]) == 1, f"player {size}: one row highlighted")
            check(around[:1] == [("33", "TieCatThree", "1250", False)], f"player {size}: five above: {around[:1]}")
            rank = driver.find_element(By.CSS_SELECTOR, ".facts b.rank").text
            check(rank == "41", f"player {size}: all-time rank {rank}")
            if phone:
                me = driver.find_element(By.CSS_SELECTOR, "tr.me")
                check(me.value_of_css_property("background-color") == "rgba(242, 179, 61, 1)",
                      f"player {size}: the highlight is the game's gold: {me.value_of_css_property('background-color')}")

            # An unknown name: 404 with a search box that works.
            visit(driver, base, "/player/NobodyHere", shots, "not-found", size, expect_404=True)
            check(driver.find_element(By.TAG_NAME, "h1").text == "No such player", f"404 {size}: heading")
            box = driver.find_element(By.CSS_SELECTOR, "main form.search input[name=q]")
            box.send_keys("player0", Keys.ENTER)
            arrive(driver, "/search?q=player0")
            found = driver.find_elements(By.CSS_SELECTOR, ".results a")
            check(len(found) == 9, f"404 search {size}: 9 players starting with player0, not {len(found)}")
    finally:
        driver.quit()


def run_weeks(base, shots):
    """The current week (2027-W02: three uploads, two tied), the week before
    (the whole seeded board, each player's best once) and the archive."""
    driver = start_browser()
    try:
        for size in SIZES:
            phone = emulate(driver, size)

            visit(driver, base, "/leaderboard/week", shots, "week", size)
            check(driver.find_element(By.TAG_NAME, "h1").text == "This week", f"week {size}: heading")
            totals = driver.find_element(By.CSS_SELECTOR, ".totals").text
            check("2027-W02" in totals and "ends 2027-01-18 00:00 UTC" in totals and "3 players" in totals,
                  f"week {size}: says which week and when it ends: {totals!r}")
            this_week = rows(driver)
            check([r[:3] for r in this_week] == [("1", "TabbyCat", "1800"), ("2", "Player07", "1300"),
                                                 ("2", "TieCatTwo", "1300")], f"week {size}: rows {this_week}")
            check(one_column(driver) == phone, f"week {size}: {'one column' if phone else 'a row a line'}")
            current = driver.find_element(By.CSS_SELECTOR, ".tabs a[aria-current]").text
            check(current == "This week", f"week {size}: the tab shown is {current!r}")

            # The week before, through its link: every player once, at the
            # best of that week (TabbyCat's 1500 is not a second row).
            driver.find_element(By.LINK_TEXT, "2027-W01").click()
            arrive(driver, "/leaderboard/week?week=2027-W01")
            visit(driver, base, "/leaderboard/week?week=2027-W01", shots, "week-past", size)
            check(driver.find_element(By.TAG_NAME, "h1").text == "Week 2027-W01", f"past week {size}: heading")
            past = rows(driver)
            check(len(past) == 50, f"past week {size}: 50 rows, not {len(past)}")
            check(past[:2] == [("1", "TabbyCat", "2000", False), ("2", "Player55", "1550", False)],
                  f"past week {size}: first rows {past[:2]}")
            names = [r[1] for r in past]
            check(names.count("TabbyCat") == 1, f"past week {size}: one row a player")
            tied = [r[0] for r in past if r[2] == "1250"]
            check(tied == ["32"] * 4, f"past week {size}: the four 1250s share rank 32: {tied}")
            driver.find_element(By.CSS_SELECTOR, "a[rel=next][href*=page]").click()
            arrive(driver, "/leaderboard/week?week=2027-W01&page=2")
            rest = rows(driver)
            check(len(rest) == 9 and rest[-1][:3] == ("59", "Player01", "1010"),
                  f"past week page 2 {size}: 9 rows ending at rank 59: {rest[-1:]}")

            # The archive lists both weeks, newest first, and links them.
            visit(driver, base, "/leaderboard/weeks", shots, "weeks", size)
            listed = [li.text for li in driver.find_elements(By.CSS_SELECTOR, ".weeks li")]
            check(len(listed) == 2 and "2027-W02 (this week)" in listed[0] and "59 players" in listed[1],
                  f"archive {size}: {listed}")
            driver.find_element(By.PARTIAL_LINK_TEXT, "2027-W01").click()
            arrive(driver, "/leaderboard/week?week=2027-W01")

            # The player page tells this week's rank.
            visit(driver, base, "/player/TieCatTwo", shots, "player-week", size)
            week_rank = driver.find_element(By.CSS_SELECTOR, ".facts b.week-rank").text
            check(week_rank == "2", f"player {size}: this week's rank {week_rank}")
    finally:
        driver.quit()


def main():
    if not (os.access(CHROMIUM, os.X_OK) and os.access(DRIVER, os.X_OK)):
        print("chromium or chromium-driver is missing")
        return 77
    base, shots = sys.argv[1].rstrip("/"), sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    if sys.argv[3:] == ["weeks"]:
        run_weeks(base, shots)
    else:
        run(base, shots)
    print(f"{len(failures)} checks failed" if failures else "all checks passed", "; screenshots in", shots)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

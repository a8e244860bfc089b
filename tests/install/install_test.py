#!/usr/bin/env python3
"""Installs a build into a temporary prefix and checks the tree: exactly the files a desktop
expects, each in its place, icons at the sizes their folders claim, the desktop and AppStream
files valid (desktop-file-validate, appstreamcli) and pointing at each other, the binary and
the icon; then starts the installed binary, which must draw its window from that tree.

  install_test.py --cmake CMAKE --build BUILD_DIR --app-id ID --version X.Y.Z
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def run(command, **kwargs):
    print("$ " + " ".join(command), flush=True)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, **kwargs)
    if result.stdout.strip():
        print(result.stdout.rstrip(), flush=True)
    return result


def tool(name, package):
    path = shutil.which(name)
    if not path:
        print(f"FAIL: {name} is not installed (Debian package {package}; scripts/setup "
              "installs it)", flush=True)
        sys.exit(1)
    return path


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key.strip()] = value.strip()
    return entry


def installed_files(prefix):
    found = set()
    for root, _dirs, files in os.walk(prefix):
        for name in files:
            found.add(os.path.relpath(os.path.join(root, name), prefix))
    return found


def check_metainfo(prefix, path, app_id, version):
    root = ET.parse(path).getroot()
    check(root.tag == "component" and root.get("type") == "desktop-application",
          "metainfo: a desktop-application component")
    check(root.findtext("id") == app_id, f"metainfo: id is {app_id}")
    launchables = [l.text for l in root.findall("launchable[@type='desktop-id']")]
    check(launchables == ["pantrelo.desktop"], f"metainfo: launchable {launchables}")
    binaries = [b.text for b in root.findall("provides/binary")]
    check(binaries == ["pantrelo"], f"metainfo: provides {binaries}")
    for binary in binaries:
        check(os.access(os.path.join(prefix, "bin", binary), os.X_OK),
              f"metainfo: provided binary {binary} is installed")
    releases = [r.get("version") for r in root.findall("releases/release")]
    check(releases[:1] == [version], f"metainfo: newest release {releases} is {version}")
    check(root.find("content_rating[@type='oars-1.1']") is not None,
          "metainfo: OARS content rating")
    summaries = {s.get(XML_LANG): s.text for s in root.findall("summary")}
    check(None in summaries and "en" in summaries,
          f"metainfo: summary in Polish and English ({sorted(map(str, summaries))})")
    paragraphs = {p.get(XML_LANG) for p in root.findall("description/p")}
    check(paragraphs >= {None, "en"}, "metainfo: description in Polish and English")


def start_installed(prefix, scratch):
    home = os.path.join(scratch, "home")
    runtime = os.path.join(scratch, "run")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    shot = os.path.join(scratch, "window.png")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_RUNTIME_DIR=runtime)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    for variable in ("PANTRELO_PLACES_HOST", "PANTRELO_PLACES_API_KEY",
                     "PANTRELO_TILE_SERVER", "PANTRELO_NMEA_FILE"):
        env.pop(variable, None)
    result = run([os.path.join(prefix, "bin", "pantrelo"), "--screenshot", shot,
                  "--size", "480x640"], env=env, cwd=scratch, timeout=180)
    check(result.returncode == 0, f"installed binary exits with {result.returncode}")
    size = png_size(shot) if os.path.exists(shot) else None
    check(size is not None and size[0] >= 480 and size[1] >= 640,
          f"installed binary drew its window ({size})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    desktop_validate = tool("desktop-file-validate", "desktop-file-utils")
    appstreamcli = tool("appstreamcli", "appstream")

    with tempfile.TemporaryDirectory(prefix="pantrelo-install-") as scratch:
        prefix = os.path.join(scratch, "prefix")
        result = run([args.cmake, "--install", args.build, "--prefix", prefix])
        if not check(result.returncode == 0, "cmake --install succeeds"):
            return 1

        desktop = "share/applications/pantrelo.desktop"
        metainfo = f"share/metainfo/{args.app_id}.metainfo.xml"
        icons = {"share/icons/hicolor/128x128/apps/pantrelo.png": (128, 128),
                 "share/icons/hicolor/256x256/apps/pantrelo.png": (256, 256)}
        expected = {"bin/pantrelo", "share/pantrelo/pantrelo.conf",
                    "share/pantrelo/fonts/teko-latin-500-normal.woff",
                    "share/pantrelo/fonts/LICENSE", desktop, metainfo,
                    "share/icons/hicolor/scalable/apps/pantrelo.svg", *icons}
        found = installed_files(prefix)
        check(not expected - found, f"missing: {sorted(expected - found)}")
        check(not found - expected, f"unexpected: {sorted(found - expected)}")
        check(os.access(os.path.join(prefix, "bin/pantrelo"), os.X_OK), "binary is executable")
        for path, size in icons.items():
            if path in found:
                actual = png_size(os.path.join(prefix, path))
                check(actual == size, f"{path} is a {size} PNG, not {actual}")
        svg = os.path.join(prefix, "share/icons/hicolor/scalable/apps/pantrelo.svg")
        if os.path.exists(svg):
            check(ET.parse(svg).getroot().tag == "{http://www.w3.org/2000/svg}svg",
                  "scalable icon is an SVG drawing")

        if desktop in found:
            path = os.path.join(prefix, desktop)
            check(run([desktop_validate, path]).returncode == 0, "desktop-file-validate passes")
            entry = desktop_entry(path)
            command = entry.get("Exec", "").split()
            check(command[:1] == ["pantrelo"] and os.access(
                os.path.join(prefix, "bin", command[0]), os.X_OK),
                f"desktop Exec {command} names the installed binary")
            icon = entry.get("Icon", "")
            check(icon == "pantrelo" and
                  f"share/icons/hicolor/scalable/apps/{icon}.svg" in found,
                  f"desktop Icon {icon!r} names the installed icon")
        if metainfo in found:
            path = os.path.join(prefix, metainfo)
            check(run([appstreamcli, "validate", "--no-net", path]).returncode == 0,
                  "appstreamcli validate passes")
            check_metainfo(prefix, path, args.app_id, args.version)
            # The tree as a whole: the component, its desktop file and its icon together.
            check(run([appstreamcli, "validate-tree", "--no-net", prefix]).returncode == 0,
                  "appstreamcli validate-tree passes")

        if "bin/pantrelo" in found:
            start_installed(prefix, scratch)

    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        return 1
    print("install tree OK", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Every way a Linux BBS hands the door its caller: DOOR32.SYS with a socket
(telnet) or with the caller on standard input/output, a connection back to a
port the BBS listens on, and callers whose terminals speak UTF-8."""

import os
import socket
import time
import unittest

import board
from harness import (IAC, DO, DONT, WILL, DelayLink, DoorCase, SystemLog, door32_sys_lines,
                     door_sys_lines, loopback_listener, read_records, socket_pair, write_config, write_lines)

CRLF = b"\r\n"
BOX = "\u2554\u2550\u2557"  # the title box's corner in UTF-8 terms: CP437 201 205 187


class SocketLineTest(DoorCase, unittest.TestCase):
    def configure(self, drop_name, **settings):
        write_config(self.path("KESTRON.CFG"), drop_path=self.path(drop_name), **settings)

    def visit(self, door, keys=None):
        """A whole visit: no instructions, one move checked on the board, quit,
        the top players, the farewell, exit 0."""
        keys = keys or {}
        door.wait_for(" Want Instructions? ", row=22, timeout=15)
        door.answer(keys.get("instructions", "n"))
        door.wait_for(board.at_prompt, timeout=15)
        door.settle()
        game = board.Game()
        board.assert_board(door, game, fresh=True)
        dice = board.read_dice(door)
        first, second = game.choose(dice, "win")
        door.type(keys.get("first", str(first)))
        door.wait_for(" and ", row=19)
        door.type(str(second))
        game.apply(dice, first, second)
        door.wait_for(board.at_prompt)
        door.settle()
        board.assert_board(door, game)
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer(keys.get("enter", "\r"))
        door.wait_for("Thank you for using KESTRON")
        self.assertEqual(door.wait_exit(), 0)

    def door32_visit(self, name, ending, comm_type, handle, **lines):
        """A visit from a DOOR32.SYS written as a BBS writes it. handle "socket": the
        door's end of a socket pair, inherited under its number; otherwise the
        caller is on standard input/output, started without "/FD"."""
        self.configure("DOOR32.SYS")
        pair = socket_pair() if handle == "socket" else None
        number = pair[0].fileno() if pair else handle
        write_lines(self.path(name), door32_sys_lines(comm_type, number, **lines), ending)
        before = self.read(name)
        if pair:
            door = self.start_socket([self.path("KESTRON.CFG")], pair=pair, telnet=comm_type == 2)
        else:
            door = self.start([self.path("KESTRON.CFG")], faketime="@2026-12-21 10:00:00")
        self.visit(door)
        self.assertEqual(self.read(name), before)  # DOOR32.SYS is never written back
        self.assertEqual(read_records(self.path("KESTRON.USR"))[0][1],
                         b"JOHNNY".ljust(30))  # the alias, not the real name
        return door

    def test_door32_socket_of_a_bbs_that_hands_over_the_callers_telnet(self):
        door = self.door32_visit("DOOR32.SYS", CRLF, 2, "socket", bbs="WWIV 5.9", minutes="3600")
        # The BBS negotiated the session before the door ran: the door asks nothing.
        self.assertEqual([c for c in door.telnet.commands if c[0] in (WILL, DO)], [])

    def test_synchronet_pass_through_socket_gets_no_telnet_bytes(self):
        # Synchronet takes telnet out of the caller's input and escapes 255 itself.
        self.configure("DOOR32.SYS", bbs_name="Caf\u00e9\u00a0BBS")
        pair = socket_pair()
        write_lines(self.path("DOOR32.SYS"),
                    door32_sys_lines(2, pair[0].fileno(), bbs="Synchronet 3.22"))
        door = self.start_socket([self.path("KESTRON.CFG")], pair=pair)
        door.wait_for(" Want Instructions? ", row=22, timeout=15)
        self.assertNotIn(b"\xff", door.raw)  # nothing asked, no IAC before the first screen
        door.answer("n")
        door.wait_for(board.at_prompt, timeout=15)
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        door.wait_for("Please wait while Caf\u00e9\u00a0BBS reloads.")
        self.assertEqual(door.wait_exit(), 0)
        self.assertIn(b"Caf\x82\xffBBS", door.raw)  # the board name's 255 arrives once
        self.assertNotIn(b"\xff\xff", door.raw)

    def test_door32_socket_under_comm_type_0_is_raw(self):
        door = self.door32_visit("DOOR32.SYS", CRLF, 0, "socket")
        self.assertNotIn(bytes([IAC]), door.raw)

    def test_door32_without_a_socket_lower_case_lf(self):
        self.door32_visit("door32.sys", b"\n", 2, "-1")

    def test_door32_local_type_seconds_and_board_name(self):
        self.door32_visit("DOOR32.SYS", CRLF, 0, "0", minutes="3600", bbs="The Dice Palace")

    def test_the_system_log_names_the_line_once_a_visit(self):
        if not SystemLog.usable():
            self.skipTest("no private /dev/log (needs root and unshare)")
        log = SystemLog(self.dir)
        self.addCleanup(log.close)
        self.configure("DOOR32.SYS")
        pair = socket_pair()
        number = pair[0].fileno()
        cases = [
            ("socket", pair, "caller's line: inherited socket raw (Synchronet's pass-through "
                             "socket) (DOOR32.SYS line 2 names socket %d)" % number),
            ("-1", None, "caller's line: standard input/output "
                         "(DOOR32.SYS line 2 (-1) is no open socket of the door)"),
        ]
        for handle, pair, want in cases:
            with self.subTest(handle):
                write_lines(self.path("DOOR32.SYS"),
                            door32_sys_lines(2, number if pair else handle))
                binary, args = log.launch([self.path("KESTRON.CFG")])
                if pair:
                    door = self.start_socket(args, binary=binary, pair=pair, telnet=True)
                else:
                    door = self.start(args, binary=binary, faketime="@2026-12-21 10:00:00")
                door.wait_for(" Want Instructions? ", row=22, timeout=15)
                door.hangup()
                self.assertEqual(door.wait_exit(10), 0)
                lines = [text for _, text in log.messages() if text.startswith("caller's line")]
                self.assertEqual(lines, [want])
                self.assertNotIn(want.encode(), door.raw)
                self.assertFalse(os.path.exists(self.path("QUORVN.ERR")))
                log.lines.clear()

    def test_telnet_commands_among_the_keys_never_reach_the_game(self):
        self.configure("DOOR32.SYS", bbs_name="Caf\u00e9\u00a0BBS")
        pair = socket_pair()
        write_lines(self.path("DOOR32.SYS"), door32_sys_lines(2, pair[0].fileno(), bbs="WWIV 5.9",
                                                                minutes="3600"))
        door = self.start_socket([self.path("KESTRON.CFG")], pair=pair, telnet=True)
        iac = bytes([IAC])
        # DO/WILL/SB ... SE, NOP and AYT around the keys, CR NUL and CR LF for Enter.
        door.wait_for(" Want Instructions? ", row=22, timeout=15)
        door.settle()
        door.send_raw(iac + b"\xfd\x01" + b"n" + iac + b"\xfa\x18\x00xterm" + iac + b"\xf0")
        door.wait_for(board.at_prompt, timeout=15)
        door.settle()
        game = board.Game()
        dice = board.read_dice(door)
        first, second = game.choose(dice, "win")
        door.send_raw(iac + b"\xfb\x1f" + str(first).encode() + iac + b"\xf6")
        door.wait_for(" and ", row=19)
        door.type(str(second))
        game.apply(dice, first, second)
        door.wait_for(board.at_prompt)
        door.settle()
        board.assert_board(door, game)  # exactly the two digits were taken
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.settle()
        door.send_raw(b"\r\x00" + iac + b"\xf1")
        door.wait_for("Please wait while Caf\u00e9\u00a0BBS reloads.")
        self.assertEqual(door.wait_exit(), 0)
        # Byte 255 of the board's name went out doubled, as telnet wants it.
        self.assertIn(b"Caf\x82\xff\xffBBS", door.raw)
        self.assertIn((DONT, 0x1F), door.telnet.commands)  # window size refused
        self.assertEqual(read_records(self.path("KESTRON.USR"))[0][3], 1)

    def test_an_inherited_tcp_socket_sends_at_once_and_gets_its_own_setting_back(self):
        self.configure("DOOR32.SYS")
        listener = loopback_listener()
        caller = socket.create_connection(listener.getsockname())
        door_end, _ = listener.accept()
        listener.close()
        door_end.set_inheritable(True)
        bbs_copy = door_end.dup()  # the BBS's own descriptor of the socket it hands over
        self.addCleanup(bbs_copy.close)
        no_delay = lambda: bbs_copy.getsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY)
        self.assertEqual(no_delay(), 0)
        write_lines(self.path("DOOR32.SYS"),
                    door32_sys_lines(2, door_end.fileno(), bbs="Synchronet 3.22"))
        door = self.start_socket([self.path("KESTRON.CFG")], pair=(door_end, caller))
        door.wait_for(" Want Instructions? ", row=22, timeout=15)
        self.assertNotEqual(no_delay(), 0)
        door.answer("n")
        door.wait_for(board.at_prompt, timeout=15)
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        door.wait_for("Thank you for using KESTRON")
        self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(no_delay(), 0)

    def wwiv_time_left(self, door):
        door.wait_for(board.at_prompt, timeout=15)
        door.settle()
        return int(door.row_text(15)[68:71])

    def test_wwiv_socket_mode_hands_over_the_callers_telnet(self):
        # Comm type 0 with the caller's own telnet socket, and line 9 in seconds: 480
        # is the caller's 8 minutes.
        self.configure("DOOR32.SYS")
        pair = socket_pair()
        write_lines(self.path("DOOR32.SYS"),
                    door32_sys_lines(0, pair[0].fileno(), bbs="WWIV 5.9.0", minutes="480"))
        door = self.start_socket([self.path("KESTRON.CFG")], pair=pair, telnet=True)
        door.wait_for(" Want Instructions? ", row=22, timeout=15)
        door.settle()
        door.send_raw(bytes([IAC, DO, 1]) + b"n")
        self.assertIn(self.wwiv_time_left(door), (7, 8))
        game = board.Game()
        dice = board.read_dice(door)
        first, second = game.choose(dice, "win")
        # IAC WILL '1' is a telnet command, never die 1.
        door.send_raw(bytes([IAC, WILL, ord("1")]) + str(first).encode())
        door.wait_for(" and ", row=19)
        door.type(str(second))
        game.apply(dice, first, second)
        door.wait_for(board.at_prompt)
        door.settle()
        board.assert_board(door, game)
        self.assertIn((DONT, ord("1")), door.telnet.commands)
        self.assertEqual([c for c in door.telnet.commands if c[0] in (WILL, DO)], [])
        door.hangup()
        self.assertEqual(door.wait_exit(10), 0)

    def test_wwiv_stdio_door_with_its_socket_on_line_2(self):
        # WWIV relays the socket on line 2 to the door's standard input/output itself:
        # with /FD the door plays on standard input/output and leaves the socket alone.
        self.configure("DOOR32.SYS")
        door_end, bbs_end = socket_pair()
        write_lines(self.path("DOOR32.SYS"),
                    door32_sys_lines(0, door_end.fileno(), bbs="WWIV 5.9.0", minutes="480"))
        door = self.start([self.path("KESTRON.CFG"), "/FD"], faketime="@2026-12-21 10:00:00",
                          keep_fds=[door_end.fileno()])
        door_end.close()
        door.wait_for(" Want Instructions? ", row=22, timeout=15)
        door.answer("n")
        self.assertIn(self.wwiv_time_left(door), (7, 8))
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        door.wait_for("Thank you for using KESTRON")
        self.assertEqual(door.wait_exit(), 0)
        bbs_end.settimeout(5)
        self.assertEqual(bbs_end.recv(100), b"")  # the door's copy closed, nothing sent on it
        bbs_end.close()

    def test_connect_back_plays_a_visit_over_the_connection(self):
        # The second form is an ENiGMA½ entry with io: socket: it passes {srvPort} and
        # listens on the loopback address; its DOOR32.SYS names no socket of the door's.
        forms = [("DOOR.SYS", door_sys_lines(), "localhost:%d"),
                 ("DOOR32.SYS", door32_sys_lines(2, "0"), "%d")]
        for drop_name, lines, target in forms:
            with self.subTest(drop_name):
                write_lines(self.path(drop_name), lines)
                self.configure(drop_name)
                listener = loopback_listener()
                port = listener.getsockname()[1]
                door = self.start_socket([self.path("KESTRON.CFG"), "--connect", target % port],
                                         listener=listener)
                listener.close()
                self.visit(door)
                self.assertIn(b"\xfe", door.raw)  # CP437 pips, raw: nothing doubled or asked
                self.assertNotIn(bytes([IAC]), door.raw)


class SlowLinkTest(DoorCase, unittest.TestCase):
    """The caller far away: a link with a long round trip, the door connecting to
    the BBS's port (raw), the caller's terminal answering the door's questions."""

    def start_over_link(self, delay, utf8=False):
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))
        write_lines(self.path("DOOR.SYS"), door_sys_lines())
        listener = loopback_listener()
        link = DelayLink(listener, delay)
        door = self.start_socket([self.path("KESTRON.CFG"), "--connect", str(link.port)],
                                 listener=listener)
        listener.close()
        if utf8:
            door.caller_uses_utf8()
        return door, link

    def test_the_first_screen_costs_one_round_trip(self):
        door, link = self.start_over_link(0.2)
        door.wait_for("Presents", timeout=20)
        # The ANSI and the UTF-8 answers came back together; then came the title.
        self.assertEqual(link.round_trips_before(b"\x1b[2J"), 1, link.chunks[:6])
        door.wait_for(" Want Instructions? ", row=22, timeout=20)
        door.close()

    def test_a_round_trip_longer_than_the_wait_leaves_nothing_stray(self):
        door, link = self.start_over_link(2.5, utf8=True)
        door.wait_for(" Want Instructions? ", row=22, timeout=30)
        # The prompt's last bytes (the cursor put after it) may come a moment after
        # its text; a quiet half second, far less than the round trip, ends it.
        shown = -1
        while shown != len(door.raw):
            shown = len(door.raw)
            door.pump(0.5)
        # The second attempt's answers come up after the prompt is drawn: they must
        # be no keys (nothing echoed, the prompt not drawn again).
        deadline = time.monotonic() + 6
        while time.monotonic() < deadline:
            door.pump(0.2)
        self.assertEqual(bytes(door.raw[shown:]), b"", door.dump())
        self.assertEqual(door.row_text(22).strip(), "Want Instructions? <y/n>", door.dump())
        door.type("n")
        door.wait_for(board.at_prompt, timeout=30)
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            door.pump(0.2)
        board.assert_board(door, board.Game(), fresh=True)
        self.assertIn("\u25a0".encode("utf-8"), door.raw)  # UTF-8, as the terminal answered
        self.assertNotIn(b"\xfe", door.raw)
        door.close()


class Utf8CallerTest(DoorCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))
        write_lines(self.path("DOOR.SYS"), door_sys_lines())

    def reach_board(self, door):
        door.wait_for(" Want Instructions? ", row=22, timeout=15)
        door.answer("n")
        door.wait_for(board.at_prompt, timeout=15)
        door.settle()
        board.assert_board(door, board.Game(), fresh=True)

    def test_detected_utf8_caller_sees_the_board_right(self):
        door = self.start_bbs()
        door.caller_uses_utf8()
        door.wait_for(" Want Instructions? ", row=22, timeout=15)
        self.assertNotIn("\u00e9", door.screen_text())  # the probe left nothing behind
        self.reach_board(door)
        self.assertIn("\u25a0".encode("utf-8"), door.raw)  # pips in UTF-8
        self.assertNotIn(b"\xfe", door.raw)
        # Bright colours with their aixterm codes beside bold ("Presents" in yellow),
        # the dark ones as before; the board's colours read right (assert_board).
        self.assertIn(b"\x1b[1;33;93;40mPresents", door.raw)
        self.assertIn(b"\x1b[1;36;96;", door.raw)
        self.assertNotIn(b"\x1b[1;33;40m", door.raw)

    def test_utf8_caller_on_a_telnet_socket(self):
        # UTF-8 goes out first, telnet wraps it: no UTF-8 byte is 255, so nothing is doubled.
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR32.SYS"))
        pair = socket_pair()
        write_lines(self.path("DOOR32.SYS"), door32_sys_lines(2, pair[0].fileno(), bbs="WWIV 5.9",
                                                                minutes="3600"))
        door = self.start_socket([self.path("KESTRON.CFG")], pair=pair, telnet=True,
                                 faketime="@2026-12-21 10:00:00")
        door.caller_uses_utf8()
        self.reach_board(door)
        self.assertIn("\u25a0".encode("utf-8"), door.raw)
        self.assertNotIn(b"\xff\xff", door.raw)

    def test_forced_character_sets(self):
        for switch, utf8_terminal, pip in (("--utf8", False, "\u25a0".encode("utf-8")),
                                           ("--cp437", True, b"\xfe")):
            with self.subTest(switch):
                door = self.start([self.path("KESTRON.CFG"), "/FD", switch],
                                  faketime="@2026-12-21 10:00:00")
                if switch == "--utf8":
                    door.caller_uses_utf8()  # the screen reads UTF-8; the probe is never sent
                door.wait_for(" Want Instructions? ", row=22, timeout=15)
                self.assertEqual(door.raw.count(b"\x1b[6n"), 1)
                door.answer("n")
                door.wait_for(lambda d: pip in d.raw, timeout=15)
                door.close()


if __name__ == "__main__":
    unittest.main()

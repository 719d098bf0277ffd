#!/usr/bin/env python3
"""Draws the link profile's own 32 x 32 picture (picture 12 of the main
list's strip) for the wizard's Express choice and the options frame.

Usage: make_link_picture.py OUTPUT.bmp
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "host", "res"))
from make_profile_images import picture, write_bmp  # noqa: E402

LINK_PICTURE = 12

if __name__ == "__main__":
    write_bmp(sys.argv[1], picture(LINK_PICTURE, 32))

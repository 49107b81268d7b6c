"""The stand-in of the host's package Brisolt."""

"""The account service's "profile" view."""

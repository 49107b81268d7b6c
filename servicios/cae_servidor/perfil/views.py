from django.http import JsonResponse
from oauth2_provider.oauth2_backends import get_oauthlib_core


def perfil(request):
    """The logged-in user's profile; a request without a valid bearer token
    gets 401 with a JSON error body."""
    valido, r = get_oauthlib_core().verify_request(request, scopes=["read"])
    if not valido:
        return JsonResponse({"detail": "Las credenciales de autenticación no se proveyeron."},
                            status=401)
    u = r.user
    return JsonResponse({"username": u.get_username(), "email": u.email,
                         "first_name": u.first_name, "last_name": u.last_name})
